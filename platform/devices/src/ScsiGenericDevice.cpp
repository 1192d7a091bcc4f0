// A real key reached by a drive path: a SCSI generic node, commands through SG_IO.
#include <platform/devices/Backends.h>
#include <platform/devices/DeviceNode.h>

#include <platform/debug.h>

#include <fcntl.h>
#include <scsi/sg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::devices {

namespace {

// The time-out the key's commands are given (the pass-through block asks for 100 seconds).
constexpr unsigned kCommandTimeoutMs = 100 * 1000;
constexpr unsigned char kSenseBufferLength = 32;
constexpr size_t kMaxCdbLength = 16;

// Host and driver status values of sg_io_hdr (see scsi/sg.h and the kernel's scsi headers).
constexpr unsigned short kHostNoConnect = 0x01;
constexpr unsigned short kHostTimeOut = 0x03;
constexpr unsigned short kDriverTimeOut = 0x06;
constexpr unsigned short kDriverStatusMask = 0x0F;

class ScsiGenericDevice final : public Device {
public:
    explicit ScsiGenericDevice(std::unique_ptr<DeviceNode> node) : node_(std::move(node)) {}

    const std::string& Path() const override { return node_->Path(); }

    bool GetAttributes(HidAttributes&) override { return Fail(ERROR_INVALID_FUNCTION); }
    bool GetReportDescriptor(std::vector<uint8_t>&) override { return Fail(ERROR_INVALID_FUNCTION); }
    bool SetFeature(const uint8_t*, size_t) override { return Fail(ERROR_INVALID_FUNCTION); }
    bool GetFeature(uint8_t*, size_t) override { return Fail(ERROR_INVALID_FUNCTION); }

    bool ScsiCommand(const uint8_t* cdb, size_t cdbLength, bool dataIn, uint8_t* data, size_t dataLength,
                     uint8_t& scsiStatus, size_t& transferred) override
    {
        if (cdb == nullptr || cdbLength == 0 || cdbLength > kMaxCdbLength || (dataLength > 0 && data == nullptr) ||
            dataLength > 0xFFFFFFFFu)
            return Fail(ERROR_INVALID_PARAMETER);
        unsigned char command[kMaxCdbLength] = {};
        std::memcpy(command, cdb, cdbLength);
        unsigned char sense[kSenseBufferLength] = {};

        sg_io_hdr_t header{};
        header.interface_id = 'S';
        header.dxfer_direction = dataLength == 0 ? SG_DXFER_NONE : dataIn ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
        header.cmd_len = static_cast<unsigned char>(cdbLength);
        header.mx_sb_len = kSenseBufferLength;
        header.dxfer_len = static_cast<unsigned>(dataLength);
        header.dxferp = dataLength == 0 ? nullptr : data;
        header.cmdp = command;
        header.sbp = sense;
        header.timeout = kCommandTimeoutMs;
        if (node_->Ioctl(SG_IO, &header, "SG_IO") < 0)
            return FailWithErrno(errno);

        const bool timedOut =
            header.host_status == kHostTimeOut || (header.driver_status & kDriverStatusMask) == kDriverTimeOut;
        const DWORD failure = header.host_status == kHostNoConnect ? ERROR_DEVICE_NOT_CONNECTED
                              : timedOut                           ? ERROR_SEM_TIMEOUT
                              : header.host_status != 0            ? ERROR_IO_DEVICE
                                                                   : ERROR_SUCCESS;
        if (failure != ERROR_SUCCESS) {
            char statuses[64];
            std::snprintf(statuses, sizeof statuses, "SG_IO failed: host status 0x%02x, driver status 0x%02x",
                          header.host_status, header.driver_status);
            DebugLog(node_->Path(), statuses);
            return Fail(failure);
        }
        // The command reached the device: its status byte tells how it went, and the
        // residual count how much of the data phase did not happen.
        scsiStatus = header.status;
        const auto resid = static_cast<size_t>(std::max(header.resid, 0));
        transferred = dataLength - std::min(resid, dataLength);
        if (transferred < dataLength)
            DebugShortCount(node_->Path(), "SG_IO", transferred, dataLength);
        return true;
    }

private:
    std::unique_ptr<DeviceNode> node_;
};

}  // namespace

std::shared_ptr<Device> OpenScsiGenericDevice(const std::string& path, DWORD desiredAccess, DWORD shareMode)
{
    // O_NONBLOCK keeps the open from waiting on another program's exclusive open;
    // SG_IO itself still waits for the command.
    std::unique_ptr<DeviceNode> node =
        DeviceNode::Open(path, OpenFlagsForAccess(desiredAccess) | O_NONBLOCK, shareMode);
    if (!node)
        return nullptr;
    return std::make_shared<ScsiGenericDevice>(std::move(node));
}

}  // namespace platform::devices
