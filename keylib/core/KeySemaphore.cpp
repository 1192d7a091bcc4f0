#include <keylib/KeySemaphore.h>

#include <platform/ansi.h>
#include <protocol/LumoProtocol.h>

#include <string>

namespace keylib {

KeySemaphore::KeySemaphore()
{
    const std::string name = platform::ansi::ToAnsi(protocol::kSemaphoreName);
    HANDLE handle = CreateSemaphoreA(nullptr, 1, 1, name.c_str());
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    semaphore_ = handle;
    const DWORD waited = WaitForSingleObject(semaphore_, INFINITE);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

KeySemaphore::~KeySemaphore()
{
    if (semaphore_ == nullptr)
        return;
    if (held_)
        ReleaseSemaphore(semaphore_, 1, nullptr);
    CloseHandle(semaphore_);
}

}  // namespace keylib
