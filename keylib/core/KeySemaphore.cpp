#include <keylib/KeySemaphore.h>

#include <platform/ansi.h>

#include <string>

namespace keylib {

KeySemaphore::KeySemaphore(const char* name)
{
    const std::string ansiName = platform::ansi::ToAnsi(name);
    HANDLE handle = CreateSemaphoreA(nullptr, 1, 1, ansiName.c_str());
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
