// A device the key simulator serves: a handle is an Open on a connection to the
// device's socket, one request frame and one reply frame per call, and a Close that
// gives the connection back to this process's pool (see simwire/Frames.h).
#include "SimulatorConnection.h"
#include "SimulatorConnectionPool.h"
#include <platform/ProcessId.h>
#include <platform/devices/Backends.h>
#include <platform/devices/DeviceNode.h>

#include <platform/debug.h>
#include <simwire/Frames.h>
#include <simwire/OpenReply.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::devices {

namespace {

using simwire::Op;

constexpr size_t kScsiCdbField = 16;

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    simwire::StoreLe32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

class SimulatorDevice final : public Device {
public:
    SimulatorDevice(std::unique_ptr<SimulatorConnection> connection, simwire::OpenReply opened)
        : connection_(std::move(connection)), opened_(std::move(opened))
    {
    }

    // A close is sent, not waited for: once it has been sent the simulator takes it
    // before it answers any later open of the device (from this process or another), so
    // a later open never finds this handle still open and the trace shows its close
    // first. Its answer is read with the connection's next exchange, when the
    // connection serves this process's next open of the device.
    ~SimulatorDevice() override
    {
        // The simulator closes the handle of a connection that ends; a forked child's copy of
        // its parent's handle is the parent's to close.
        if (connection_->Broken() || connection_->Owner() != CurrentProcessId())
            return;
        const DWORD callersError = GetLastError();
        if (connection_->Post(Op::Close, {}))
            SimulatorConnectionPool::Instance().Give(std::move(connection_));
        SetLastError(callersError);
    }

    const std::string& Path() const override { return connection_->Path(); }

    bool GetAttributes(HidAttributes& attributes) override
    {
        attributes.vendorId = opened_.vendorId;
        attributes.productId = opened_.productId;
        attributes.versionNumber = opened_.versionNumber;
        return true;
    }

    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) override
    {
        descriptor = opened_.descriptor;
        return true;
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
        detail::RecordFeatureReportBytesReceived(reply.size());
        return true;
    }

    bool ScsiCommand(const uint8_t* cdb, size_t cdbLength, bool dataIn, uint8_t* data, size_t dataLength,
                     uint8_t& scsiStatus, size_t& transferred) override
    {
        if (cdb == nullptr || cdbLength == 0 || cdbLength > kScsiCdbField || (dataLength > 0 && data == nullptr) ||
            dataLength > simwire::kMaxPayload)
            return Fail(ERROR_INVALID_PARAMETER);
        constexpr size_t kFixed = 2 + kScsiCdbField + 4;  // flag, cdb length, cdb field, data length
        std::vector<uint8_t> payload(kFixed + (dataIn ? 0 : dataLength), 0);
        payload[0] = dataIn ? 1 : 0;
        payload[1] = static_cast<uint8_t>(cdbLength);
        std::memcpy(payload.data() + 2, cdb, cdbLength);
        simwire::StoreLe32(payload.data() + 2 + kScsiCdbField, static_cast<uint32_t>(dataLength));
        if (!dataIn && dataLength > 0)
            std::memcpy(payload.data() + kFixed, data, dataLength);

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
    std::unique_ptr<SimulatorConnection> connection_;
    const simwire::OpenReply opened_;
};

// The Open on one connection: the device (which takes the connection), or null with the
// last error set (the connection stays with the caller).
std::shared_ptr<Device> OpenOn(std::unique_ptr<SimulatorConnection>& connection, const std::vector<uint8_t>& open)
{
    std::vector<uint8_t> reply;
    if (!connection->Exchange(Op::Open, open, reply))
        return nullptr;  // the simulator's refusal (it ends the connection) or a broken connection
    simwire::OpenReply opened;
    if (!simwire::DecodeOpenReply(reply, opened)) {
        Fail(ERROR_INVALID_DATA);
        connection.reset();  // and with it the handle: the simulator closes that
        return nullptr;
    }
    return std::make_shared<SimulatorDevice>(std::move(connection), std::move(opened));
}

}  // namespace

std::shared_ptr<Device> OpenSimulatorDevice(const std::string& socketPath, DWORD desiredAccess, DWORD shareMode)
{
    std::vector<uint8_t> open;
    PutU32(open, static_cast<uint32_t>(CurrentProcessId()));
    PutU32(open, desiredAccess);
    PutU32(open, shareMode);

    if (auto pooled = SimulatorConnectionPool::Instance().Take(socketPath)) {
        if (auto device = OpenOn(pooled, open))
            return device;
        // Ended by the simulator just before the Open reached it (an idle connection it
        // dropped, or a simulator restarted): one fresh connection tries again.
        if (!pooled || !pooled->EndedByPeer())
            return nullptr;
        DebugLog(socketPath, "the simulator had ended this idle connection: connecting afresh");
    }
    auto fresh = SimulatorConnection::Connect(socketPath);
    if (!fresh)
        return nullptr;
    return OpenOn(fresh, open);
}

void ExpectSimulatorDevices(size_t devices) { SimulatorConnectionPool::Instance().SizeFor(devices); }

}  // namespace platform::devices
