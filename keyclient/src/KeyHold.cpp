#include <keyclient/KeyHold.h>

#include <protocol/LumoProtocol.h>

namespace keyclient {

KeyHold::KeyHold()
{
    semaphore_ = CreateSemaphoreA(nullptr, 1, 1, protocol::kSemaphoreName);
    if (semaphore_ == nullptr || semaphore_ == INVALID_HANDLE_VALUE) {
        semaphore_ = nullptr;
        return;
    }
    const DWORD waited = WaitForSingleObject(semaphore_, INFINITE);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

KeyHold::~KeyHold()
{
    if (held_)
        ReleaseSemaphore(semaphore_, 1, nullptr);
    if (semaphore_)
        CloseHandle(semaphore_);
}

}  // namespace keyclient
