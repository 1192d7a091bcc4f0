// A device handle from CreateFileA, closed when its owner goes out of scope.
#pragma once

#include <platform/HandleOwners.h>
#include <platform/kernel.h>

#include <keylib/ResultCode.h>

#include <string>

namespace keylib {

// Members: valid(), get(), release(), reset(), explicit operator bool; moved, never copied.
using DeviceHandle = platform::UniqueKernelHandle;

// CreateFileA on a device path for reading and writing, shared both ways.
DeviceHandle OpenForReadWrite(const std::string& ansiPath, DWORD flagsAndAttributes);

// Opens the key a key path names, or for an empty path the key with key index 0.
// Gives 0 and the handle, or -92 when no key is found or the open fails.
ResultCode OpenDevice(const std::string& keyPath, DeviceHandle& device);

}  // namespace keylib
