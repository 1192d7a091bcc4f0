// One hold of the system-wide key semaphore "ex_sim", from construction to
// destruction: created or opened with initial and maximum count 1, waited for
// without time-out, released by 1 and closed. The client's operations take it
// themselves; a caller that visits keys with FindDevice holds it around each visit.
#pragma once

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
    bool Held() const { return held_; }

private:
    HANDLE semaphore_ = nullptr;
    bool held_ = false;
};

}  // namespace keyclient
