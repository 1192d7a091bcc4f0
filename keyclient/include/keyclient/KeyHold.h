// One hold of the system-wide key semaphore "ex_sim", from construction to
// destruction: created or opened with initial and maximum count 1, waited for
// without time-out, released by 1 and closed. The client's operations take it
// themselves; a caller that visits keys with FindDevice holds it around each visit.
#pragma once

#include <platform/HandleOwners.h>
#include <platform/kernel.h>

namespace keyclient {

class KeyHold {
public:
    KeyHold();
    ~KeyHold();
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;

    // False when the semaphore could neither be created nor opened, or the wait
    // failed; the operation then does not reach the key (-92).
    bool Held() const { return hold_.valid(); }

private:
    platform::HeldSemaphore hold_;  // only a semaphore that was waited for
};

}  // namespace keyclient
