// An open device (or file) handle, closed when the owner goes.
#pragma once

#include <platform/HandleOwners.h>
#include <platform/kernel.h>

namespace keyclient {

class DeviceHandle : public platform::UniqueKernelHandle {
public:
    explicit DeviceHandle(HANDLE handle) : platform::UniqueKernelHandle(handle) {}

    bool IsOpen() const { return valid(); }
    HANDLE Get() const { return get(); }
};

}  // namespace keyclient
