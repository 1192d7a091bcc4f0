// The idle connections of this process to the key simulator, kept per device socket
// across handles: a closed handle gives its connection back, the next open of that
// device takes it instead of connecting again. A small pool: a few connections a
// device, a bounded number in all (the oldest goes first).
#pragma once

#include "SimulatorConnection.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace platform::devices {

class SimulatorConnectionPool {
public:
    static SimulatorConnectionPool& Instance();

    // An idle connection to `path` that the simulator has not ended, made by this
    // process; null when there is none.
    std::unique_ptr<SimulatorConnection> Take(const std::string& path);
    // Keeps an idle connection (one whose handle was closed with its Close acknowledged).
    void Give(std::unique_ptr<SimulatorConnection> connection);

private:
    // After a fork the child finds its parent's connections: it must not use them.
    void ForgetOtherProcesses();

    std::mutex mutex_;
    std::list<std::unique_ptr<SimulatorConnection>> idle_;  // oldest first
};

}  // namespace platform::devices
