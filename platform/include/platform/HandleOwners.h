// Traits for the platform's handles, and the owners built from them.
#pragma once

#include <platform/UniqueHandle.h>
#include <platform/kernel.h>

namespace platform {

// A handle the platform marks invalid with INVALID_HANDLE_VALUE or null (file and
// device handles, semaphores, device-information lists), given back by CloseFn.
// CloseFn names a function or a bound entry-point pointer; a pointer is read when
// the handle is closed.
template <typename HandleType, auto& CloseFn> struct InvalidOrNullHandleTraits {
    using Handle = HandleType;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    static void Close(Handle handle) { CloseFn(handle); }
};

// A pointer that is absent when null (preparsed data), given back by FreeFn.
template <typename HandleType, auto& FreeFn> struct NullHandleTraits {
    using Handle = HandleType;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { FreeFn(handle); }
};

// A handle from CreateFileA or CreateSemaphoreA, closed with CloseHandle.
using UniqueKernelHandle = UniqueHandle<InvalidOrNullHandleTraits<HANDLE, CloseHandle>>;

// A semaphore that this owner has waited for: released by one, then closed.
inline void ReleaseAndClose(HANDLE semaphore)
{
    ReleaseSemaphore(semaphore, 1, nullptr);
    CloseHandle(semaphore);
}
using HeldSemaphore = UniqueHandle<InvalidOrNullHandleTraits<HANDLE, ReleaseAndClose>>;

// The semaphore of that name, created or opened with initial and maximum count 1,
// waited for without time-out: held when the wait gave it, else empty (and closed).
inline HeldSemaphore HoldSemaphore(const char* ansiName)
{
    UniqueKernelHandle semaphore(CreateSemaphoreA(nullptr, 1, 1, ansiName));
    if (!semaphore)
        return HeldSemaphore();
    const DWORD waited = WaitForSingleObject(semaphore.get(), INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        return HeldSemaphore();
    return HeldSemaphore(semaphore.release());
}

}  // namespace platform
