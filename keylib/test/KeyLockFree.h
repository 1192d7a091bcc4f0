// Whether "ex_sim" can be taken within the given time: the key's lock left free
// by what a test ran (others on the machine may hold it a moment).
#pragma once

#include <platform/kernel.h>
#include <protocol/LumoProtocol.h>

namespace keylib {

inline bool KeyLockFreeWithin(DWORD milliseconds)
{
    const HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, protocol::kSemaphoreName);
    if (!semaphore)
        return false;
    const bool taken = WaitForSingleObject(semaphore, milliseconds) == WAIT_OBJECT_0;
    if (taken)
        ReleaseSemaphore(semaphore, 1, nullptr);
    CloseHandle(semaphore);
    return taken;
}

}  // namespace keylib
