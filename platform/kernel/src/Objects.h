// The file and device objects behind handles from CreateFileA.
#pragma once

#include "HandleTable.h"

#include <platform/device.h>

#include <unistd.h>

#include <memory>

namespace platform::detail {

// A regular file (or any node read and written as one), opened on the plain OS.
class FileObject final : public KernelObject {
public:
    explicit FileObject(int fd) : KernelObject(ObjectKind::File), fd_(fd) {}
    ~FileObject() override { ::close(fd_); }
    int Fd() const { return fd_; }

private:
    int fd_;
};

class DeviceObject final : public KernelObject {
public:
    explicit DeviceObject(std::shared_ptr<Device> device) : KernelObject(ObjectKind::Device), device_(std::move(device))
    {
    }
    const std::shared_ptr<Device>& Get() const { return device_; }

private:
    std::shared_ptr<Device> device_;
};

// Opens a regular file as CreateFileA does; returns the handle or INVALID_HANDLE_VALUE.
HANDLE OpenRegularFile(const std::string& path, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition);

}  // namespace platform::detail
