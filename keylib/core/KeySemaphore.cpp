#include <keylib/KeySemaphore.h>

#include <platform/ansi.h>

#include <string>

namespace keylib {

KeySemaphore::KeySemaphore(const char* name)
{
    const std::string ansiName = platform::ansi::ToAnsi(name);
    platform::UniqueKernelHandle semaphore(CreateSemaphoreA(nullptr, 1, 1, ansiName.c_str()));
    if (!semaphore)
        return;
    const DWORD waited = WaitForSingleObject(semaphore.get(), INFINITE);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        hold_.reset(semaphore.release());
}

// The hold releases and closes the semaphore.
KeySemaphore::~KeySemaphore() = default;

}  // namespace keylib
