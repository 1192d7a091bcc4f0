#include "SimulatorConnection.h"

#include <platform/devices/DeviceNode.h>

#include <simwire/FrameIo.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::devices {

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
        FailWithErrno(errno);
        return nullptr;
    }
    std::unique_ptr<SimulatorConnection> connection(new SimulatorConnection(fd, path));
    // The connect waits no longer than one exchange (a full listen queue makes it wait).
    timeval timeout{static_cast<time_t>(kExchangeDeadline.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int connected;
    do
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected < 0 && errno == EINTR);
    if (connected < 0) {
        // A socket nobody serves any more (a simulator that has ended) is a device not present.
        FailWithErrno(errno == ECONNREFUSED ? ENOENT : errno);
        return nullptr;
    }
    return connection;
}

SimulatorConnection::SimulatorConnection(int fd, std::string path) : fd_(fd), path_(std::move(path)), owner_(::getpid())
{
}

bool SimulatorConnection::Exchange(simwire::Op op, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply)
{
    std::lock_guard lock(mutex_);
    if (broken_)
        return Fail(ERROR_DEVICE_NOT_CONNECTED);
    if (payload.size() > simwire::kMaxPayload)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto deadline = std::chrono::steady_clock::now() + kExchangeDeadline;
    if (!simwire::WriteAllBy(fd_.get(), simwire::RequestFrame(static_cast<uint8_t>(op), payload), deadline))
        return Break(errno == ETIMEDOUT);
    // Closed, reset, timed out or a reply longer than any the simulator sends: a broken
    // peer, whose stream cannot be trusted any more.
    uint32_t error = ERROR_SUCCESS;
    if (!simwire::ReadReplyBy(fd_.get(), error, reply, deadline))
        return Break(errno == ETIMEDOUT);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    return true;
}

// The exchange that found the connection broken fails with ERROR_SEM_TIMEOUT when
// its time ran out, else ERROR_DEVICE_NOT_CONNECTED; later ones with the latter.
bool SimulatorConnection::Break(bool timedOut)
{
    // Neither late nor a frame past the limit: the simulator ended (or reset) the stream.
    endedByPeer_ = !timedOut && errno != EMSGSIZE;
    broken_ = true;
    ::shutdown(fd_.get(), SHUT_RDWR);
    return Fail(timedOut ? ERROR_SEM_TIMEOUT : ERROR_DEVICE_NOT_CONNECTED);
}

bool SimulatorConnection::StillOpen() const
{
    pollfd idle{fd_.get(), POLLIN, 0};
    return !broken_ && ::poll(&idle, 1, 0) == 0;
}

}  // namespace platform::devices
