// One UNIX stream connection to a device socket of the key simulator, and its
// exchanges: one request frame and one reply frame each (see simwire/Frames.h),
// over within the exchange deadline. A request may also be posted without waiting
// for its reply (a Close): the reply is owed, and read before the next one's.
#pragma once

#include "ReplyReader.h"

#include <platform/UniqueHandle.h>
#include <simwire/Frames.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::devices {

// One exchange (request sent, reply read) is over within this time, as a USB control
// transfer is: a stalled or trickling simulator fails it with ERROR_SEM_TIMEOUT, as a
// timed-out hidraw transfer does, instead of holding its caller (and the key's lock).
inline constexpr std::chrono::seconds kExchangeDeadline{5};

class SimulatorConnection {
public:
    // Connects to the socket at `path`; null with the last error set (a socket nobody
    // serves any more is a device not present: ERROR_FILE_NOT_FOUND).
    static std::unique_ptr<SimulatorConnection> Connect(const std::string& path);

    SimulatorConnection(const SimulatorConnection&) = delete;
    SimulatorConnection& operator=(const SimulatorConnection&) = delete;

    // One request and its reply. False with the last error set when the device
    // answered with an error, or ERROR_DEVICE_NOT_CONNECTED when the connection broke
    // (ERROR_SEM_TIMEOUT when its time ran out); a broken connection fails every later
    // call the same way without touching the socket.
    bool Exchange(simwire::Op op, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);
    // Sends a request whose reply is left owed: false (the connection broken, the last
    // error set) only when it could not be sent.
    bool Post(simwire::Op op, const std::vector<uint8_t>& payload);

    bool Broken() const { return broken_; }
    // Broken because the simulator ended the stream (not by a time-out or a broken frame):
    // an idle connection it dropped, or a simulator that has gone.
    bool EndedByPeer() const { return endedByPeer_; }
    // An idle connection the simulator has not ended: its owed replies read, nothing
    // else waits to be read on it.
    bool StillOpen();
    // When it was last given back idle (the pool checks only those idle a while).
    std::chrono::steady_clock::time_point IdleSince() const { return idleSince_; }
    void MarkIdle() { idleSince_ = std::chrono::steady_clock::now(); }

    const std::string& Path() const { return path_; }
    // The process that made it: no other may use it (a forked child shares the socket).
    pid_t Owner() const { return owner_; }

private:
    SimulatorConnection(int fd, std::string path);
    bool Break(simwire::Op op, const char* step);
    bool Send(simwire::Op op, const std::vector<uint8_t>& payload, std::chrono::steady_clock::time_point deadline);
    // Reads the replies of posted requests; whatever they say, they are past.
    bool ReadOwedReplies(std::chrono::steady_clock::time_point deadline);

    std::mutex mutex_;
    UniqueHandle<FileDescriptorTraits> fd_;
    ReplyReader replies_;
    std::string path_;
    pid_t owner_;
    bool broken_ = false;
    bool endedByPeer_ = false;
    unsigned owedReplies_ = 0;
    std::chrono::steady_clock::time_point idleSince_{};
};

}  // namespace platform::devices
