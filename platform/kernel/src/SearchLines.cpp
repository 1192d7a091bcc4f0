/*
 * Builds the debug lines that say what a search found in /dev and in the simulator folder. Each
 * line is keyed by its place and handed to DebugLogOnChange. Joined and Counted word the name
 * lists and counts.
 */
#include "SearchLines.h"

#include <platform/debug.h>

namespace platform::search {

namespace {

// Comma-separated with no trailing separator: {"hid-0","hid-1"} gives "hid-0, hid-1", and an empty
// list gives empty text.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// "1 <what>", "2 <what>s".
std::string Counted(size_t count, const std::string& what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

void SayHidrawNodes(const std::vector<std::string>& names)
{
    // DebugEnabled is tested first, so with debug off no string is built.
    if (DebugEnabled())
        DebugLogOnChange("/dev", names.empty() ? "no hidraw nodes"
                                               : Counted(names.size(), "hidraw node") + ": " + Joined(names));
}

void SayNoSimulatedDevices(const std::string& folder, const std::string& why)
{
    if (DebugEnabled())
        DebugLogOnChange(folder, "no simulated devices: " + why);
}

void SaySimulatedDevices(const std::string& folder, const std::vector<std::string>& sockets,
                         const std::vector<std::string>& noSocket)
{
    if (!DebugEnabled())
        return;
    // With no socket listed, the line goes through SayNoSimulatedDevices under the same folder key
    // as the listing line.
    if (sockets.empty()) {
        SayNoSimulatedDevices(folder, noSocket.empty() ? "its device list is empty"
                                                       : "its device list names no socket there: " + Joined(noSocket));
        return;
    }
    std::string message = Counted(sockets.size(), "simulated device") + " listed: " + Joined(sockets);
    if (!noSocket.empty())
        message += "; passed over, no socket there: " + Joined(noSocket);
    DebugLogOnChange(folder, message);
}

}  // namespace platform::search
