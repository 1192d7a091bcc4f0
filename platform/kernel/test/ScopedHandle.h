// A handle a test owns: closed when the test leaves its scope, on every path,
// an ASSERT that returns early included.
#pragma once

#include <platform/HandleOwners.h>
#include <platform/kernel.h>

namespace platform::testing {

class ScopedHandle : public UniqueKernelHandle {
public:
    explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : UniqueKernelHandle(handle) {}

    HANDLE Get() const { return get(); }
    bool Valid() const { return valid(); }
    // Closes the handle now and tells what CloseHandle said; FALSE when none is held.
    BOOL Close()
    {
        const bool held = valid();
        HANDLE handle = release();
        return held ? CloseHandle(handle) : FALSE;
    }
};

}  // namespace platform::testing
