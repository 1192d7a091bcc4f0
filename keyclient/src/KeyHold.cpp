#include <keyclient/KeyHold.h>

#include <protocol/LumoProtocol.h>

namespace keyclient {

KeyHold::KeyHold()
{
    platform::UniqueKernelHandle semaphore(CreateSemaphoreA(nullptr, 1, 1, protocol::kSemaphoreName));
    if (!semaphore)
        return;
    const DWORD waited = WaitForSingleObject(semaphore.get(), INFINITE);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        hold_.reset(semaphore.release());
}

// The hold releases and closes the semaphore.
KeyHold::~KeyHold() = default;

}  // namespace keyclient
