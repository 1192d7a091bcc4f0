#include "ThisProcess.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace platform::devices {

namespace {

std::atomic<pid_t> known{0};  // 0: not asked yet, or asked before the last fork

}  // namespace

pid_t ThisProcess()
{
    pid_t pid = known.load(std::memory_order_relaxed);
    if (pid != 0)
        return pid;
    static const bool forgetsOnFork = [] {
        ::pthread_atfork(nullptr, nullptr, [] { known.store(0, std::memory_order_relaxed); });
        return true;
    }();
    (void)forgetsOnFork;
    pid = ::getpid();
    known.store(pid, std::memory_order_relaxed);
    return pid;
}

}  // namespace platform::devices
