// Where a walk of the present HID interfaces looked and what it found, said on the debug
// output (platform/debug.h) once per process and again when it changes: one line for /dev,
// one for the simulator folder. Why a listed device is then passed over is said by whoever
// opens it. Nothing is built or written without LUMO_DEBUG.
#pragma once

#include <string>
#include <vector>

namespace platform::search {

// "lumo: /dev: no hidraw nodes", "lumo: /dev: 2 hidraw nodes: hidraw0, hidraw3".
void SayHidrawNodes(const std::vector<std::string>& names);

// "lumo: <folder>: no simulated devices: <why>".
void SayNoSimulatedDevices(const std::string& folder, const std::string& why);

// "lumo: <folder>: 2 simulated devices listed: hid-0, hid-1", and the names its device list
// gives that are no socket there: "; passed over, no socket there: hid-5". With no socket
// listed: "no simulated devices: its device list is empty" (or names no socket there).
void SaySimulatedDevices(const std::string& folder, const std::vector<std::string>& sockets,
                         const std::vector<std::string>& noSocket);

}  // namespace platform::search
