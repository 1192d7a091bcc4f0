// The present HID interfaces: Linux hidraw nodes in kernel order, then the
// simulator's devices in the order its device list gives.
#include "SearchLines.h"
#include <platform/debug.h>
#include <platform/device.h>
#include <platform/devices/Backends.h>
#include <platform/syscalls.h>
#include <simwire/Frames.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>
#include <sstream>

namespace platform {

namespace {

// The number N of a name "hidraw<N>"; false for any other name.
bool HidrawNumber(const std::string& name, unsigned long& number)
{
    const std::string prefix = "hidraw";
    // The name must be "hidraw" followed by 1 to 9 characters, so at most 9 digits are summed and
    // the number fits even a 32-bit unsigned long. "hidraw12" gives 12; "hidraw" and "hidraw1a"
    // give false.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.rfind(prefix, 0) != 0)
        return false;
    number = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return true;
}

// A device-list line names a socket inside the folder, nothing outside it.
bool IsPlainName(const std::string& name)
{
    // An empty name, ".", ".." or any slash is refused, so folder + "/" + name never leaves the
    // folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The simulator's devices that its folder lists, in the list's order.
void AddSimulatedInterfaces(SysCalls& calls, std::vector<HidInterface>& interfaces)
{
    const bool saying = DebugEnabled();
    std::string folder;
    std::string whyNot;
    // A reason is asked for only while debug output is on.
    if (!TrustedSimulatorDirectory(folder, saying ? &whyNot : nullptr)) {
        search::SayNoSimulatedDevices(folder, whyNot);
        return;
    }
    std::string list;
    if (!calls.ReadTextFile(folder + "/" + simwire::kDeviceListName, list)) {
        // errno is saved at once, before later calls can change it; ENOENT means there is no list
        // at all.
        const int error = errno;
        if (saying)
            search::SayNoSimulatedDevices(folder, error == ENOENT
                                                      ? "no device list, so no simulator serves here"
                                                      : "its device list cannot be read: " + ErrnoText(error));
        return;
    }
    const size_t before = interfaces.size();
    std::vector<std::string> listed;
    std::vector<std::string> noSocket;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        // Trailing spaces, tabs and CRs, then leading spaces and tabs, are trimmed. A line of only
        // blanks has npos as its last non-blank, npos + 1 wraps to 0, so the whole line is erased
        // and IsPlainName then skips it.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        line.erase(0, line.find_first_not_of(" \t"));
        if (!IsPlainName(line))
            continue;
        std::string path = folder + "/" + line;
        // Only a name that is a socket right now becomes an interface; the others are kept just
        // for the debug report.
        const bool isSocket = calls.FileType(path) == S_IFSOCK;
        if (isSocket)
            interfaces.push_back({std::move(path)});
        if (saying)
            (isSocket ? listed : noSocket).push_back(line);
    }
    search::SaySimulatedDevices(folder, listed, noSocket);
    // The simulator's count is what this call added, taken from the size saved before the loop.
    devices::ExpectSimulatorDevices(interfaces.size() - before);
}

}  // namespace

std::vector<HidInterface> ListHidInterfaces()
{
    std::vector<HidInterface> interfaces;
    try {
        SysCalls& calls = CurrentSysCalls();
        std::vector<std::pair<unsigned long, std::string>> nodes;
        for (const std::string& name : calls.ListDirectory("/dev")) {
            unsigned long number = 0;
            if (HidrawNumber(name, number))
                nodes.emplace_back(number, name);
        }
        // Pairs sort by number first, so hidraw2 comes before hidraw10, which plain name order
        // would not give.
        std::sort(nodes.begin(), nodes.end());
        std::vector<std::string> names;
        const bool saying = DebugEnabled();
        for (const auto& node : nodes) {
            interfaces.push_back({"/dev/" + node.second});
            if (saying)
                names.push_back(node.second);
        }
        // This is called even when debugging is off, and then gets an empty list.
        search::SayHidrawNodes(names);
        AddSimulatedInterfaces(calls, interfaces);
    } catch (const std::exception&) {
        // Out of memory half-way: the interfaces found so far.
    }
    return interfaces;
}

}  // namespace platform
