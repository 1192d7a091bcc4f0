// The idle connections of this process to the key simulator, kept per device socket
// across handles: a closed handle gives its connection back, the next open of that
// device takes it instead of connecting again. A few connections a device and a
// bounded number in all, at least one for every device the last walk listed (the
// oldest goes first); found by the device's path.
#pragma once

#include "SimulatorConnection.h"

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::devices {

class SimulatorConnectionPool {
public:
    static SimulatorConnectionPool& Instance();

    // An idle connection to `path` that the simulator has not ended, made by this
    // process; null when there is none.
    std::unique_ptr<SimulatorConnection> Take(const std::string& path);
    // Keeps an idle connection (one whose handle was closed, its Close sent).
    void Give(std::unique_ptr<SimulatorConnection> connection);
    // The walk listed this many of the simulator's devices: room for one idle each.
    void SizeFor(size_t devices);

private:
    using Idle = std::list<std::unique_ptr<SimulatorConnection>>;  // oldest first

    // After a fork the child finds its parent's connections: it must not use them.
    void ForgetAfterFork();
    std::unique_ptr<SimulatorConnection> Remove(Idle::iterator connection);

    std::mutex mutex_;
    Idle idle_;
    std::unordered_map<std::string, std::deque<Idle::iterator>> byPath_;  // each device's, oldest first
    size_t cap_;
    bool forked_ = false;
};

}  // namespace platform::devices
