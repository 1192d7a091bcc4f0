// A process's own state behind a mutex, which a forked child starts afresh. fork waits
// for the mutex (so no other thread is midway through a change when the child is made);
// in the child the state is reset to State{} and the mutex unlocked. What a process
// keeps for itself (its open lock files, the debug lines it has said) is so never its
// child's, and a thread that held the mutex at the fork cannot leave it locked there.
#pragma once

#include <pthread.h>

#include <mutex>

namespace platform::detail {

template <class State> class ForkFresh {
public:
    // The state, its mutex held while this lives.
    class Held {
    public:
        explicit Held(ForkFresh& owner) : lock_(owner.mutex_), state_(owner.state_) {}
        State& operator*() const { return state_; }
        State* operator->() const { return &state_; }

    private:
        std::lock_guard<std::mutex> lock_;
        State& state_;
    };

    static Held Hold() { return Held(Instance()); }

private:
    ForkFresh() = default;

    static ForkFresh& Instance()
    {
        // Never destroyed: it may still be used while the process ends.
        static ForkFresh* made = [] {
            auto* fresh = new ForkFresh;
            ::pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                             [] {
                                 ForkFresh& self = Instance();
                                 self.state_ = State{};
                                 self.mutex_.unlock();
                             });
            return fresh;
        }();
        return *made;
    }

    std::mutex mutex_;
    State state_{};
};

}  // namespace platform::detail
