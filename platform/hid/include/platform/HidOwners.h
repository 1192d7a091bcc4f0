// The owner of a device's preparsed data, on the one handle owner.
#pragma once

#include <platform/HandleOwners.h>
#include <platform/hid.h>

namespace platform {

// The preparsed data of one open device, got with GetFn and freed with FreeFn when the
// owner goes; empty when GetFn fails. GetFn and FreeFn name functions or bound
// entry-point pointers.
template <auto& GetFn, auto& FreeFn>
class PreparsedDataOwner : public UniqueHandle<NullHandleTraits<PHIDP_PREPARSED_DATA, FreeFn>> {
public:
    explicit PreparsedDataOwner(HANDLE device)
    {
        PHIDP_PREPARSED_DATA data = nullptr;
        if (GetFn(device, &data))
            this->reset(data);
    }
};

}  // namespace platform
