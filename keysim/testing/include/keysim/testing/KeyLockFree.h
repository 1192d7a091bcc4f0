// Whether "ex_sim" can be taken within the given time: the key's lock left free by
// what a test ran. A hold left behind never ends; others on the machine (another
// test program, a program of the user's) may hold the key a few seconds, so a test
// waits for longer than any of them holds it, and fails instead of waiting forever.
#pragma once

#include <platform/kernel.h>
#include <protocol/LumoProtocol.h>

namespace keysim::testing {

// Long enough for another's hold to end: a storm of time-outs holds "ex_sim" 3 s.
inline constexpr DWORD kKeyLockWaitMs = 10000;

inline bool KeyLockFreeWithin(DWORD milliseconds = kKeyLockWaitMs)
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

}  // namespace keysim::testing
