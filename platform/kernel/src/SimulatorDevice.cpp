// A device the key simulator serves: one UNIX stream connection per handle, one
// request frame and one reply frame per call (see keysim/wire/Frames.h).
#include "Backends.h"
#include "DeviceNode.h"

#include <keysim/wire/FrameIo.h>
#include <keysim/wire/Frames.h>
#include <platform/UniqueHandle.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::detail {

namespace {

using keysim_wire::LoadLe16;
using keysim_wire::Op;

// One exchange (request sent, reply read) is over within this time, as a USB control
// transfer is: a stalled or trickling simulator fails it with ERROR_SEM_TIMEOUT, as a
// timed-out hidraw transfer does, instead of holding its caller (and the key's lock).
constexpr std::chrono::seconds kExchangeDeadline{5};
// How long a close waits for the simulator to take note of it.
constexpr int kCloseWaitSeconds = 5;
constexpr size_t kScsiCdbField = 16;

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    keysim_wire::StoreLe32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}  // owns fd from here on
    // A close is over when the simulator has seen it, as a device node's close is over
    // when close(2) returns: the handle's share lock is gone and its close traced.
    // The descriptor's owner closes it afterwards.
    ~Connection()
    {
        if (!broken_ && ::shutdown(fd_.get(), SHUT_WR) == 0) {
            timeval timeout{kCloseWaitSeconds, 0};
            ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            uint8_t rest[64];
            ssize_t got;
            do
                got = ::recv(fd_.get(), rest, sizeof rest, 0);
            while (got > 0 || (got < 0 && errno == EINTR));
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One request and its reply. False with the last error set when the device
    // answered with an error, or ERROR_DEVICE_NOT_CONNECTED when the connection broke
    // (then every later call fails the same way without touching the socket).
    bool Exchange(Op op, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply)
    {
        std::lock_guard lock(mutex_);
        if (broken_)
            return Fail(ERROR_DEVICE_NOT_CONNECTED);
        if (payload.size() > keysim_wire::kMaxPayload)
            return Fail(ERROR_INVALID_PARAMETER);
        const auto deadline = std::chrono::steady_clock::now() + kExchangeDeadline;
        if (!keysim_wire::WriteAllBy(fd_.get(), keysim_wire::RequestFrame(static_cast<uint8_t>(op), payload), deadline))
            return Broken();
        // Closed, reset, timed out or a reply longer than any the simulator sends: a broken
        // peer, whose stream cannot be trusted any more.
        uint32_t error = ERROR_SUCCESS;
        if (!keysim_wire::ReadReplyBy(fd_.get(), error, reply, deadline))
            return Broken();
        if (error != ERROR_SUCCESS)
            return Fail(error);
        return true;
    }

private:
    // The exchange that found the connection broken fails with ERROR_SEM_TIMEOUT when
    // its time ran out, else ERROR_DEVICE_NOT_CONNECTED; later ones with the latter.
    bool Broken()
    {
        const bool timedOut = errno == ETIMEDOUT;
        broken_ = true;
        ::shutdown(fd_.get(), SHUT_RDWR);
        return Fail(timedOut ? ERROR_SEM_TIMEOUT : ERROR_DEVICE_NOT_CONNECTED);
    }

    std::mutex mutex_;
    platform::UniqueHandle<platform::FileDescriptorTraits> fd_;
    bool broken_ = false;
};

class SimulatorDevice final : public Device {
public:
    explicit SimulatorDevice(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

    bool GetAttributes(HidAttributes& attributes) override
    {
        std::vector<uint8_t> reply;
        if (!connection_->Exchange(Op::Attributes, {}, reply))
            return false;
        if (reply.size() < 6)
            return Fail(ERROR_INVALID_DATA);
        attributes.vendorId = LoadLe16(reply.data());
        attributes.productId = LoadLe16(reply.data() + 2);
        attributes.versionNumber = LoadLe16(reply.data() + 4);
        return true;
    }

    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) override
    {
        return connection_->Exchange(Op::Descriptor, {}, descriptor);
    }

    bool SetFeature(const uint8_t* report, size_t length) override
    {
        if (report == nullptr || length == 0)
            return Fail(ERROR_INVALID_PARAMETER);
        std::vector<uint8_t> reply;
        return connection_->Exchange(Op::SetFeature, std::vector<uint8_t>(report, report + length), reply);
    }

    bool GetFeature(uint8_t* report, size_t length) override
    {
        if (report == nullptr || length == 0)
            return Fail(ERROR_INVALID_PARAMETER);
        std::vector<uint8_t> reply;
        if (!connection_->Exchange(Op::GetFeature, std::vector<uint8_t>(report, report + length), reply))
            return false;
        if (reply.size() > length)
            return Fail(ERROR_INVALID_DATA);
        // An empty reply has no data to copy from: the whole report reads as 0.
        std::copy(reply.begin(), reply.end(), report);
        std::memset(report + reply.size(), 0, length - reply.size());
        RecordFeatureReportBytesReceived(reply.size());
        return true;
    }

    bool ScsiCommand(const uint8_t* cdb, size_t cdbLength, bool dataIn, uint8_t* data, size_t dataLength,
                     uint8_t& scsiStatus, size_t& transferred) override
    {
        if (cdb == nullptr || cdbLength == 0 || cdbLength > kScsiCdbField || (dataLength > 0 && data == nullptr) ||
            dataLength > keysim_wire::kMaxPayload)
            return Fail(ERROR_INVALID_PARAMETER);
        std::vector<uint8_t> payload;
        payload.push_back(dataIn ? 1 : 0);
        payload.push_back(static_cast<uint8_t>(cdbLength));
        payload.insert(payload.end(), cdb, cdb + cdbLength);
        payload.resize(2 + kScsiCdbField, 0);
        PutU32(payload, static_cast<uint32_t>(dataLength));
        if (!dataIn && dataLength > 0)
            payload.insert(payload.end(), data, data + dataLength);

        std::vector<uint8_t> reply;
        if (!connection_->Exchange(Op::Scsi, payload, reply))
            return false;
        if (reply.empty() || (!dataIn && reply.size() != 1) || reply.size() - 1 > dataLength)
            return Fail(ERROR_INVALID_DATA);
        scsiStatus = reply[0];
        transferred = dataIn ? reply.size() - 1 : dataLength;
        if (dataIn) {
            size_t received = reply.size() - 1;
            std::memcpy(data, reply.data() + 1, received);
            std::memset(data + received, 0, dataLength - received);
        }
        return true;
    }

private:
    std::unique_ptr<Connection> connection_;
};

}  // namespace

std::shared_ptr<Device> OpenSimulatorDevice(const std::string& socketPath, DWORD desiredAccess, DWORD shareMode)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        Fail(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FailWithErrno(errno);
        return nullptr;
    }
    auto connection = std::make_unique<Connection>(fd);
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

    std::vector<uint8_t> open;
    PutU32(open, static_cast<uint32_t>(::getpid()));
    PutU32(open, desiredAccess);
    PutU32(open, shareMode);
    std::vector<uint8_t> reply;
    if (!connection->Exchange(Op::Open, open, reply))
        return nullptr;  // the simulator's refusal (or a broken connection) is the last error
    return std::make_shared<SimulatorDevice>(std::move(connection));
}

}  // namespace platform::detail
