// Eight processes at once on two simulated keys, through the key library, the
// native client and the programs' logic: every result as expected, no process
// inside another's hold, every open closed, and each process's descriptors and
// memory back at their level after a warm-up.
//
// LUMO_SOAK_OPS sets the operations per process (1,000 when unset; ctest sets fewer:
// LUMO_SOAK_CI_OPS of soak/test/CMakeLists.txt).
#include "../child/SoakData.h"
#include "HoldOverlap.h"

#include <keylib/Lumo.h>
#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace soak {
namespace {

using keysim::testing::SimulatedKeys;
using keysim::testing::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultOperations = 1000;
constexpr auto kSoakDeadline = std::chrono::minutes(10);

// Descriptors must come back exactly. Heap in use may differ by what one
// operation holds at most when it is measured (buffers of a few hundred bytes, a
// text of a message box) and the allocator's own books; 16 KiB leaves room for
// that and still catches a leak of 16 bytes an operation over a thousand.
// Resident memory moves with whole pages the allocator keeps or trims: 1 MiB.
constexpr size_t kHeapTolerance = 16 * 1024;
constexpr size_t kResidentTolerance = 1024 * 1024;

// slot: role. Slots 0 and 1, 2 and 3, 4 and 5 share their role, one on each key.
const char* const kRoles[] = {"library", "library", "client", "client", "programs", "programs", "update", "library"};

int Operations()
{
    if (const char* text = std::getenv("LUMO_SOAK_OPS"))
        return std::atoi(text);
    return kDefaultOperations;
}

std::string ChildProgram()
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    return (std::filesystem::path(self).parent_path() / "lumo-soak-child").string();
}

struct Child {
    pid_t pid = 0;
    int slot = 0;
    std::string output;
    int status = -1;
};

pid_t Start(const std::string& role, int slot, int operations, const std::vector<std::string>& environment,
            const std::string& output)
{
    std::string program = ChildProgram();
    std::string slotText = std::to_string(slot);
    std::string count = std::to_string(operations);
    std::vector<char*> argv = {program.data(), const_cast<char*>(role.c_str()), slotText.data(), count.data(), nullptr};
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// The variables of this process (LUMO_KEYSIM_DIR among them) and the soak's own.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& soakVariables)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 10) != "LUMO_SOAK_")
            environment.emplace_back(*entry);
    environment.insert(environment.end(), soakVariables.begin(), soakVariables.end());
    return environment;
}

// Waits for every child until the deadline, then kills those left.
void WaitForAll(std::vector<Child>& children, Clock::time_point deadline)
{
    size_t running = children.size();
    while (running > 0) {
        for (Child& child : children) {
            if (child.status != -1)
                continue;
            if (waitpid(child.pid, &child.status, WNOHANG) == child.pid)
                --running;
        }
        if (running > 0 && Clock::now() > deadline) {
            for (Child& child : children)
                if (child.status == -1) {
                    kill(child.pid, SIGKILL);
                    waitpid(child.pid, &child.status, 0);
                }
            ADD_FAILURE() << "the soak did not end in time";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct Usage {
    size_t before = 0;
    size_t after = 0;
};

// The child's report: a name and two numbers a line ("failures" has one).
std::map<std::string, Usage> ReadReport(const std::string& path)
{
    std::map<std::string, Usage> report;
    std::ifstream in(path);
    std::string name;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Usage usage;
        words >> name >> usage.before >> usage.after;
        report[name] = usage;
    }
    return report;
}

size_t Growth(const Usage& usage) { return usage.after > usage.before ? usage.after - usage.before : 0; }

std::string ChipIdOf(const keysim::KeyState& key) { return keysim::ToHex(key.chipId); }
std::string VerfCodeOf(const keysim::KeyState& key) { return keysim::ToHex(keysim::VerificationCode(key)); }

TEST(Soak, EightProcessesOnTwoKeysKeepTheirHoldsAndGiveBackWhatTheyTook)
{
    const int operations = Operations();
    SimulatedKeys sim(2, [](keysim::ServerConfig& config) {
        config.keys[1].downloadKey = std::vector<uint8_t>(16, 0x5A);  // its own verification code
    });
    {
        keylib::Lumo lumo;
        for (int key = 0; key < 2; ++key) {
            std::string priKey, x, y;
            ASSERT_EQ(lumo.QZ_GenKeyPair(priKey, x, y, sim.DevicePath(key)), keylib::result::Success);
        }
    }
    TempFolder folder;
    const std::vector<uint8_t> bin = Pattern(2000, 0, 42);  // nine encrypted blocks
    const std::string binFile = folder.File("update.bin");
    std::ofstream(binFile, std::ios::binary).write(reinterpret_cast<const char*>(bin.data()), bin.size());
    const keysim::KeyState key0 = sim.KeyState(0);
    const keysim::KeyState key1 = sim.KeyState(1);
    const std::vector<std::string> environment = ChildEnvironment({
        "LUMO_SOAK_CHIP_IDS=" + ChipIdOf(key0) + "," + ChipIdOf(key1),
        "LUMO_SOAK_CODES=" + VerfCodeOf(key0) + "," + VerfCodeOf(key1),
        "LUMO_SOAK_BIN=" + binFile,
    });
    const size_t tracedBefore = sim.Trace().size();

    const auto started = Clock::now();
    std::vector<Child> children;
    for (int slot = 0; slot < 8; ++slot) {
        Child child;
        child.slot = slot;
        child.output = folder.File("child-" + std::to_string(slot) + ".txt");
        child.pid = Start(kRoles[slot], slot, operations, environment, child.output);
        ASSERT_GT(child.pid, 0);
        children.push_back(child);
    }
    WaitForAll(children, started + kSoakDeadline);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    std::cout << "soak: 8 processes x " << operations << " operations in " << took.count() << " ms\n";

    std::set<uint32_t> probing;  // the library's user-memory methods read the report length outside the hold
    for (const Child& child : children) {
        SCOPED_TRACE(std::string("process ") + std::to_string(child.slot) + " (" + kRoles[child.slot] + ")");
        EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << "status " << child.status;
        auto report = ReadReport(child.output);
        EXPECT_EQ(report["failures"].before, 0u);
        EXPECT_EQ(report["descriptors"].after, report["descriptors"].before);
        EXPECT_LE(Growth(report["heap"]), kHeapTolerance);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's quarantine keeps freed memory resident
        EXPECT_LE(Growth(report["resident"]), kResidentTolerance);
#endif
        std::cout << "  " << kRoles[child.slot] << " " << child.slot << ": descriptors " << report["descriptors"].before
                  << " -> " << report["descriptors"].after << ", heap " << report["heap"].before << " -> "
                  << report["heap"].after << ", resident " << report["resident"].before / 1024 << " -> "
                  << report["resident"].after / 1024 << " KiB\n";
        if (std::string_view(kRoles[child.slot]) == "library")
            probing.insert(static_cast<uint32_t>(child.pid));
    }

    sim.Stop();
    std::vector<HoldEvent> events = ReadHoldEvents(sim.Folder() + "/trace.jsonl");
    ASSERT_GE(events.size(), tracedBefore);
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(tracedBefore));
    const auto counts = OpensAndClosesByProcess(events);
    for (const Child& child : children) {
        const auto count = counts.find(static_cast<uint32_t>(child.pid));
        ASSERT_NE(count, counts.end()) << "process " << child.slot << " never reached a key";
        EXPECT_GE(count->second.opens, static_cast<size_t>(operations)) << "process " << child.slot;
        EXPECT_EQ(count->second.opens, count->second.closes) << "process " << child.slot;
    }
    const std::vector<std::string> overlaps = OverlapsInsideHolds(events, probing);
    EXPECT_TRUE(overlaps.empty()) << overlaps.size() << " events inside another's hold, the first: "
                                  << (overlaps.empty() ? "" : overlaps[0]);

    // The last downloads are whole in the keys.
    EXPECT_EQ(sim.KeyState(0).client.bin, bin);
    EXPECT_EQ(sim.KeyState(1).client.bin, SecondKeyBin());
}

}  // namespace
}  // namespace soak
