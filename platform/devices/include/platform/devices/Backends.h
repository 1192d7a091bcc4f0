// The three kinds of device behind a handle, each opened by its own back end; the
// kernel's CreateFileA picks one by the path.
// Every opener returns null with the last error set when the device cannot be opened.
#pragma once

#include <platform/device.h>

#include <cstddef>
#include <memory>
#include <string>

namespace platform::devices {

// A Linux hidraw node.
std::shared_ptr<Device> OpenHidrawDevice(const std::string& path, DWORD desiredAccess, DWORD shareMode);

// A SCSI generic node (or a block device that takes SG_IO).
std::shared_ptr<Device> OpenScsiGenericDevice(const std::string& path, DWORD desiredAccess, DWORD shareMode);

// A device the key simulator serves on the UNIX socket at path.
std::shared_ptr<Device> OpenSimulatorDevice(const std::string& socketPath, DWORD desiredAccess, DWORD shareMode);
// A walk listed this many of the simulator's devices: the process keeps an idle
// connection for each of them.
void ExpectSimulatorDevices(size_t devices);

}  // namespace platform::devices
