#include "SimulatorConnection.h"
#include <platform/ProcessId.h>

#include <platform/devices/DeviceNode.h>

#include <platform/debug.h>
#include <simwire/FrameIo.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::devices {

namespace {

// The request's name on the debug output.
const char* OpName(simwire::Op op)
{
    switch (op) {
    case simwire::Op::Open: return "open";
    case simwire::Op::SetFeature: return "set feature";
    case simwire::Op::GetFeature: return "get feature";
    case simwire::Op::Scsi: return "SCSI command";
    case simwire::Op::Close: return "close";
    }
    return "request";
}

// The simulator's error codes, named where a key's failures give them.
std::string ErrorText(uint32_t error)
{
    struct Named {
        uint32_t code;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED"},
        {ERROR_INVALID_DATA, "ERROR_INVALID_DATA"},
        {ERROR_GEN_FAILURE, "ERROR_GEN_FAILURE"},
        {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION"},
        {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
        {ERROR_SEM_TIMEOUT, "ERROR_SEM_TIMEOUT"},
        {ERROR_IO_DEVICE, "ERROR_IO_DEVICE"},
        {ERROR_DEVICE_NOT_CONNECTED, "ERROR_DEVICE_NOT_CONNECTED"},
    };
    std::string text = "error " + std::to_string(error);
    for (const Named& named : kNames)
        if (named.code == error)
            text += std::string(" (") + named.name + ")";
    return text;
}

}  // namespace

std::unique_ptr<SimulatorConnection> SimulatorConnection::Connect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        Fail(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        DebugCallFailed(path, "socket", error);
        FailWithErrno(error);
        return nullptr;
    }
    std::unique_ptr<SimulatorConnection> connection(new SimulatorConnection(fd, path));
    // The connect waits no longer than one exchange (a full listen queue makes it wait),
    // and neither does a reply's first wait.
    timeval timeout{static_cast<time_t>(kExchangeDeadline.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    int connected;
    do
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected < 0 && errno == EINTR);
    if (connected < 0) {
        const int error = errno;
        // A socket nobody serves any more (a simulator that has ended) is a device not present.
        if (error != ECONNREFUSED)
            DebugCallFailed(path, "connect", error);
        else if (DebugEnabled())
            DebugLog(path, "connect failed: " + ErrnoText(error) + ": nothing answers on this socket");
        FailWithErrno(error == ECONNREFUSED ? ENOENT : error);
        return nullptr;
    }
    return connection;
}

SimulatorConnection::SimulatorConnection(int fd, std::string path)
    : fd_(fd), replies_(fd), path_(std::move(path)), owner_(CurrentProcessId())
{
}

bool SimulatorConnection::Send(simwire::Op op, const std::vector<uint8_t>& payload,
                               std::chrono::steady_clock::time_point deadline)
{
    if (broken_)
        return Fail(ERROR_DEVICE_NOT_CONNECTED);
    if (payload.size() > simwire::kMaxPayload)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!simwire::WriteAllBy(fd_.get(), simwire::RequestFrame(static_cast<uint8_t>(op), payload), deadline))
        return Break(op, "frame send");
    return true;
}

bool SimulatorConnection::ReadOwedReplies(std::chrono::steady_clock::time_point deadline)
{
    for (; owedReplies_ > 0; --owedReplies_) {
        uint32_t error = ERROR_SUCCESS;
        std::vector<uint8_t> ignored;
        if (!replies_.Read(error, ignored, deadline))
            return Break(simwire::Op::Close, "frame receive");
    }
    return true;
}

bool SimulatorConnection::Post(simwire::Op op, const std::vector<uint8_t>& payload)
{
    std::lock_guard lock(mutex_);
    if (!Send(op, payload, std::chrono::steady_clock::now() + kExchangeDeadline))
        return false;
    ++owedReplies_;
    return true;
}

bool SimulatorConnection::Exchange(simwire::Op op, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply)
{
    std::lock_guard lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + kExchangeDeadline;
    // The request goes before the owed replies are read: the simulator answers in order.
    if (!Send(op, payload, deadline) || !ReadOwedReplies(deadline))
        return false;
    // Closed, reset, timed out or a reply longer than any the simulator sends: a broken
    // peer, whose stream cannot be trusted any more.
    uint32_t error = ERROR_SUCCESS;
    if (!replies_.Read(error, reply, deadline))
        return Break(op, "frame receive");
    if (error != ERROR_SUCCESS) {
        if (DebugEnabled())
            DebugLog(path_, std::string(OpName(op)) + " refused by the simulator: " + ErrorText(error));
        return Fail(error);
    }
    return true;
}

// The exchange that found the connection broken (the failed step of `op` said on the
// debug output, with errno as it left it) fails with ERROR_SEM_TIMEOUT when its time
// ran out, else ERROR_DEVICE_NOT_CONNECTED; later ones with the latter.
bool SimulatorConnection::Break(simwire::Op op, const char* step)
{
    const int failure = errno;  // before the line's text is made: an allocation may change it
    if (DebugEnabled())
        DebugCallFailed(path_, (std::string(OpName(op)) + " " + step).c_str(), failure);
    const bool timedOut = failure == ETIMEDOUT;
    // Neither late nor a frame past the limit: the simulator ended (or reset) the stream.
    endedByPeer_ = !timedOut && failure != EMSGSIZE;
    broken_ = true;
    ::shutdown(fd_.get(), SHUT_RDWR);
    return Fail(timedOut ? ERROR_SEM_TIMEOUT : ERROR_DEVICE_NOT_CONNECTED);
}

bool SimulatorConnection::StillOpen()
{
    std::lock_guard lock(mutex_);
    if (broken_ || !ReadOwedReplies(std::chrono::steady_clock::now() + kExchangeDeadline))
        return false;
    pollfd idle{fd_.get(), POLLIN, 0};
    return replies_.Empty() && ::poll(&idle, 1, 0) == 0;
}

}  // namespace platform::devices
