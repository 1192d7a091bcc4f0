#include "core/KeySemaphore.h"

#include <platform/ansi.h>

#include <string>

namespace keylib {

KeySemaphore::KeySemaphore(const char* name)
{
    const std::string ansiName = platform::ansi::ToAnsi(name);
    hold_ = platform::HoldSemaphore(ansiName.c_str());
}

// The hold releases and closes the semaphore.
KeySemaphore::~KeySemaphore() = default;

}  // namespace keylib
