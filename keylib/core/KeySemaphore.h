// One hold of the system-wide semaphore "ex_sim" that serialises every exchange
// with any key: created or opened with counts 1 and 1, waited for without a
// time-out, released and closed when the hold ends, on every path.
#pragma once

#include <platform/HandleOwners.h>
#include <platform/kernel.h>

#include <keylib/ResultCode.h>

#include <protocol/LumoProtocol.h>

#include <utility>

namespace keylib {

class KeySemaphore {
public:
    // name: the semaphore's UTF-8 name; every key operation uses "ex_sim".
    explicit KeySemaphore(const char* name = protocol::kSemaphoreName);
    ~KeySemaphore();
    KeySemaphore(const KeySemaphore&) = delete;
    KeySemaphore& operator=(const KeySemaphore&) = delete;

    // False when the semaphore could neither be created nor opened, or the wait failed.
    bool held() const { return hold_.valid(); }

private:
    platform::HeldSemaphore hold_;  // only a semaphore that was waited for
};

// Runs step under one hold of "ex_sim". A semaphore that cannot be had gives -92
// and the step is not run, so nothing is sent.
template <typename Step> ResultCode UnderKeySemaphore(Step&& step, const char* name = protocol::kSemaphoreName)
{
    KeySemaphore hold(name);
    if (!hold.held())
        return result::NoKey;
    return std::forward<Step>(step)();
}

}  // namespace keylib
