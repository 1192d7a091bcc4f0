#include "SimulatorConnectionPool.h"
#include <platform/ProcessId.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace platform::devices {

namespace {

constexpr size_t kIdlePerDevice = 4;
constexpr size_t kIdleInAll = 128;
// A connection idle longer than this is checked before it is used (the simulator may
// have dropped it or gone); one used just now is taken as it is: an Open that finds it
// ended is sent once more on a fresh connection.
constexpr std::chrono::milliseconds kCheckedAfterIdle{500};

}  // namespace

SimulatorConnectionPool& SimulatorConnectionPool::Instance()
{
    // Never destroyed: handles may still close while the process ends.
    static SimulatorConnectionPool* pool = [] {
        auto* made = new SimulatorConnectionPool;
        made->cap_ = kIdleInAll;
        // A fork while another thread is inside the pool would leave the child's lock taken
        // for ever: the pool is held across the fork and given back on both sides.
        ::pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                         [] {
                             Instance().forked_ = true;
                             Instance().mutex_.unlock();
                         });
        return made;
    }();
    return *pool;
}

void SimulatorConnectionPool::ForgetAfterFork()
{
    if (!forked_)
        return;
    forked_ = false;
    byPath_.clear();
    idle_.clear();  // the child's copies of its parent's sockets
}

std::unique_ptr<SimulatorConnection> SimulatorConnectionPool::Remove(Idle::iterator connection)
{
    const auto path = byPath_.find((*connection)->Path());
    auto& ofDevice = path->second;
    ofDevice.erase(std::find(ofDevice.begin(), ofDevice.end(), connection));
    if (ofDevice.empty())
        byPath_.erase(path);
    std::unique_ptr<SimulatorConnection> removed = std::move(*connection);
    idle_.erase(connection);
    return removed;
}

std::unique_ptr<SimulatorConnection> SimulatorConnectionPool::Take(const std::string& path)
{
    for (;;) {
        std::unique_ptr<SimulatorConnection> found;
        {
            std::lock_guard lock(mutex_);
            ForgetAfterFork();
            const auto ofDevice = byPath_.find(path);
            if (ofDevice == byPath_.end())
                return nullptr;
            found = Remove(ofDevice->second.back());
        }
        if (std::chrono::steady_clock::now() - found->IdleSince() < kCheckedAfterIdle || found->StillOpen())
            return found;
        // Ended by the simulator while it was idle (dropped, or the simulator restarted): closed here.
    }
}

void SimulatorConnectionPool::Give(std::unique_ptr<SimulatorConnection> connection)
{
    if (!connection || connection->Broken() || connection->Owner() != CurrentProcessId())
        return;
    connection->MarkIdle();
    std::lock_guard lock(mutex_);
    ForgetAfterFork();
    const auto ofDevice = byPath_.find(connection->Path());
    if (ofDevice != byPath_.end() && ofDevice->second.size() >= kIdlePerDevice)
        Remove(ofDevice->second.front());
    else if (idle_.size() >= cap_)
        Remove(idle_.begin());
    const std::string& path = connection->Path();
    idle_.push_back(std::move(connection));
    byPath_[path].push_back(std::prev(idle_.end()));
}

void SimulatorConnectionPool::SizeFor(size_t devices)
{
    std::lock_guard lock(mutex_);
    cap_ = std::max(kIdleInAll, devices);
}

}  // namespace platform::devices
