// A device handle from CreateFileA, closed when its owner goes out of scope.
#pragma once

#include <platform/kernel.h>

#include <keylib/ResultCode.h>

#include <string>

namespace keylib {

class DeviceHandle {
public:
    DeviceHandle() = default;
    explicit DeviceHandle(HANDLE handle) : handle_(handle) {}
    ~DeviceHandle() { reset(); }
    DeviceHandle(DeviceHandle&& other) noexcept : handle_(other.release()) {}
    DeviceHandle& operator=(DeviceHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    HANDLE release()
    {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (valid())
            CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// CreateFileA on a device path for reading and writing, shared both ways.
DeviceHandle OpenForReadWrite(const std::string& ansiPath, DWORD flagsAndAttributes);

// Opens the key a key path names, or for an empty path the key with key index 0.
// Gives 0 and the handle, or -92 when no key is found or the open fails.
ResultCode OpenDevice(const std::string& keyPath, DeviceHandle& device);

}  // namespace keylib
