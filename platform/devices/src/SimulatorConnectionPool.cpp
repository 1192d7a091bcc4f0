#include "SimulatorConnectionPool.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

namespace platform::devices {

namespace {

constexpr size_t kIdlePerDevice = 4;
constexpr size_t kIdleInAll = 128;

}  // namespace

SimulatorConnectionPool& SimulatorConnectionPool::Instance()
{
    // Never destroyed: handles may still close while the process ends.
    static SimulatorConnectionPool* pool = [] {
        auto* made = new SimulatorConnectionPool;
        // A fork while another thread is inside the pool would leave the child's lock taken
        // for ever: the pool is held across the fork and given back on both sides.
        ::pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                         [] { Instance().mutex_.unlock(); });
        return made;
    }();
    return *pool;
}

void SimulatorConnectionPool::ForgetOtherProcesses()
{
    const pid_t self = ::getpid();
    idle_.remove_if([self](const auto& connection) { return connection->Owner() != self; });
}

std::unique_ptr<SimulatorConnection> SimulatorConnectionPool::Take(const std::string& path)
{
    for (;;) {
        std::unique_ptr<SimulatorConnection> found;
        {
            std::lock_guard lock(mutex_);
            ForgetOtherProcesses();
            const auto newest = std::find_if(idle_.rbegin(), idle_.rend(),
                                             [&path](const auto& connection) { return connection->Path() == path; });
            if (newest == idle_.rend())
                return nullptr;
            found = std::move(*newest);
            idle_.erase(std::next(newest).base());
        }
        if (found->StillOpen())
            return found;
        // Ended by the simulator while it was idle (dropped, or the simulator restarted): closed here.
    }
}

void SimulatorConnectionPool::Give(std::unique_ptr<SimulatorConnection> connection)
{
    if (!connection || connection->Broken() || connection->Owner() != ::getpid())
        return;
    std::lock_guard lock(mutex_);
    ForgetOtherProcesses();
    const auto sameDevice =
        std::count_if(idle_.begin(), idle_.end(), [&](const auto& idle) { return idle->Path() == connection->Path(); });
    if (static_cast<size_t>(sameDevice) >= kIdlePerDevice)
        idle_.erase(std::find_if(idle_.begin(), idle_.end(),
                                 [&](const auto& idle) { return idle->Path() == connection->Path(); }));
    else if (idle_.size() >= kIdleInAll)
        idle_.pop_front();
    idle_.push_back(std::move(connection));
}

}  // namespace platform::devices
