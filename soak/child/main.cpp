// One soak process: runs a role's operations on the simulated keys, checks each
// result, and tells on stdout what it held after a warm-up and at the end:
//
//   lumo-soak-child <role> <slot> <operations>
//     role: library, client, programs or update; slot: 0-7
//   LUMO_SOAK_CHIP_IDS=<chip ID 0>,<chip ID 1>  LUMO_SOAK_CODES=<code 0>,<code 1>
//   LUMO_SOAK_BIN=<BIN file of the update program>
//
// Output: "descriptors B A", "resident B A", "heap B A" (B after the warm-up, A at
// the end), "failures N". Exit status 0 when every check held.
#include "ProcessUsage.h"
#include "Roles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace soak;

std::array<std::string, 2> Pair(const char* name)
{
    const char* value = std::getenv(name);
    const std::string text = value ? value : "";
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return {text, ""};
    return {text.substr(0, comma), text.substr(comma + 1)};
}

std::unique_ptr<Role> MakeRole(const std::string& name, const SoakSetting& setting)
{
    if (name == "library")
        return MakeLibraryRole(setting);
    if (name == "client")
        return MakeClientRole(setting);
    if (name == "programs")
        return MakeProgramRole(setting);
    if (name == "update")
        return MakeUpdateRole(setting);
    return nullptr;
}

// Long enough for every step of a role's cycle to have run a few times, and for
// the libraries' and allocator's first-use caches to be filled.
int WarmUp(int operations) { return std::max(15, operations / 10); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: lumo-soak-child <library|client|programs|update> <slot> <operations>\n");
        return 2;
    }
    SoakSetting setting;
    setting.slot = std::atoi(argv[2]);
    setting.key = setting.slot % 2;
    setting.region = setting.slot / 2;
    setting.chipIds = Pair("LUMO_SOAK_CHIP_IDS");
    setting.verfCodes = Pair("LUMO_SOAK_CODES");
    const char* binFile = std::getenv("LUMO_SOAK_BIN");
    setting.binFile = binFile ? binFile : "";
    const int operations = std::atoi(argv[3]);
    std::unique_ptr<Role> role = MakeRole(argv[1], setting);
    if (!role || setting.slot < 0 || setting.slot > 7 || operations <= WarmUp(operations)) {
        std::fprintf(stderr, "lumo-soak-child: bad role, slot or operation count\n");
        return 2;
    }

    Checks checks(setting.slot);
    ProcessUsage before;
    for (int operation = 0; operation < operations; ++operation) {
        if (operation == WarmUp(operations))
            before = MeasureUsage();
        role->Run(operation, checks);
    }
    const ProcessUsage after = MeasureUsage();
    std::printf("descriptors %zu %zu\nresident %zu %zu\nheap %zu %zu\nfailures %d\n", before.descriptors,
                after.descriptors, before.residentBytes, after.residentBytes, before.heapBytes, after.heapBytes,
                checks.Failures());
    return checks.Failures() == 0 ? 0 : 1;
}
