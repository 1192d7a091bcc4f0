// The calling process's id without a system call for every question: read once, and
// read again in a forked child (a fork handler forgets it there). Code that keeps a
// resource for its own process (an idle connection, a lock file) asks this whether
// the resource is still its own.
#pragma once

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace detail {

inline std::atomic<pid_t>& KnownProcessId()
{
    static std::atomic<pid_t> known{0};
    return known;
}

}  // namespace detail

inline pid_t CurrentProcessId()
{
    static const bool registered = [] {
        return ::pthread_atfork(nullptr, nullptr, [] { detail::KnownProcessId().store(0); }) == 0;
    }();
    pid_t pid = detail::KnownProcessId().load(std::memory_order_relaxed);
    if (pid == 0 || !registered) {
        pid = ::getpid();
        detail::KnownProcessId().store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace platform
