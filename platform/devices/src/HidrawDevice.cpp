// A real HID device: a Linux hidraw node.
#include <platform/devices/Backends.h>
#include <platform/devices/DeviceNode.h>

#include <platform/debug.h>

#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::devices {

namespace {

// The length field of a variable-length hidraw ioctl holds at most this many bytes.
constexpr size_t kMaxReportLength = _IOC_SIZEMASK;

class HidrawDevice final : public Device {
public:
    explicit HidrawDevice(std::unique_ptr<DeviceNode> node) : node_(std::move(node)) {}

    const std::string& Path() const override { return node_->Path(); }

    bool GetAttributes(HidAttributes& attributes) override
    {
        hidraw_devinfo info{};
        if (node_->Ioctl(HIDIOCGRAWINFO, &info, "HIDIOCGRAWINFO") < 0)
            return FailWithErrno(errno);
        // The kernel reports the ids as signed 16-bit values; the device's ids are unsigned.
        attributes.vendorId = static_cast<uint16_t>(info.vendor);
        attributes.productId = static_cast<uint16_t>(info.product);
        attributes.versionNumber = ReadVersionNumber();
        return true;
    }

    // Read from the node once: a device's report descriptor does not change while it is
    // open. A failed read is not kept and is tried again the next time.
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) override
    {
        std::lock_guard lock(descriptorMutex_);
        if (!descriptor_) {
            std::vector<uint8_t> read;
            if (!ReadReportDescriptor(read))
                return false;
            descriptor_ = std::move(read);
        }
        descriptor = *descriptor_;
        return true;
    }

    bool SetFeature(const uint8_t* report, size_t length) override
    {
        if (report == nullptr || length == 0 || length > kMaxReportLength)
            return Fail(ERROR_INVALID_PARAMETER);
        std::vector<uint8_t> buffer(report, report + length);
        int sent = node_->Ioctl(HIDIOCSFEATURE(static_cast<unsigned>(length)), buffer.data(), "HIDIOCSFEATURE");
        if (sent < 0)
            return FailWithErrno(errno);
        // The kernel answers with the bytes the device took: fewer than the whole
        // report is a report that did not go out.
        if (sent > 0 && static_cast<size_t>(sent) < length) {
            DebugShortCount(node_->Path(), "HIDIOCSFEATURE", static_cast<size_t>(sent), length);
            return Fail(ERROR_IO_DEVICE);
        }
        return true;
    }

    bool GetFeature(uint8_t* report, size_t length) override
    {
        if (report == nullptr || length == 0 || length > kMaxReportLength)
            return Fail(ERROR_INVALID_PARAMETER);
        int got = node_->Ioctl(HIDIOCGFEATURE(static_cast<unsigned>(length)), report, "HIDIOCGFEATURE");
        if (got < 0)
            return FailWithErrno(errno);
        // A short transfer: the bytes that did not arrive read as 0.
        size_t received = std::min(static_cast<size_t>(got), length);
        if (received < length)
            DebugShortCount(node_->Path(), "HIDIOCGFEATURE", received, length);
        std::memset(report + received, 0, length - received);
        detail::RecordFeatureReportBytesReceived(received);
        return true;
    }

    bool ScsiCommand(const uint8_t*, size_t, bool, uint8_t*, size_t, uint8_t&, size_t&) override
    {
        return Fail(ERROR_INVALID_FUNCTION);
    }

private:
    bool ReadReportDescriptor(std::vector<uint8_t>& descriptor)
    {
        int size = 0;
        if (node_->Ioctl(HIDIOCGRDESCSIZE, &size, "HIDIOCGRDESCSIZE") < 0)
            return FailWithErrno(errno);
        if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
            DebugLog(node_->Path(),
                     "HIDIOCGRDESCSIZE gave " + std::to_string(size) + " bytes, more than a descriptor holds");
            return Fail(ERROR_INVALID_DATA);
        }
        auto buffer = std::make_unique<hidraw_report_descriptor>();
        std::memset(buffer.get(), 0, sizeof *buffer);
        buffer->size = static_cast<uint32_t>(size);
        if (node_->Ioctl(HIDIOCGRDESC, buffer.get(), "HIDIOCGRDESC") < 0)
            return FailWithErrno(errno);
        if (buffer->size > HID_MAX_DESCRIPTOR_SIZE) {
            DebugLog(node_->Path(), "HIDIOCGRDESC gave more bytes than a descriptor holds");
            return Fail(ERROR_INVALID_DATA);
        }
        descriptor.assign(buffer->value, buffer->value + buffer->size);
        return true;
    }

    // The USB device's release number (bcdDevice) from sysfs; 0 when the device has none.
    uint16_t ReadVersionNumber()
    {
        // The node a link such as /dev/lumo-key names: sysfs knows it by that name.
        const std::string node = node_->Calls().NodeName(node_->Path());
        std::string text;
        if (!node_->Calls().ReadTextFile("/sys/class/hidraw/" + node + "/device/../../bcdDevice", text))
            return 0;
        char* end = nullptr;
        unsigned long value = std::strtoul(text.c_str(), &end, 16);
        if (end == text.c_str() || value > 0xFFFF)
            return 0;
        return static_cast<uint16_t>(value);
    }

    std::unique_ptr<DeviceNode> node_;
    std::mutex descriptorMutex_;
    std::optional<std::vector<uint8_t>> descriptor_;  // once read
};

}  // namespace

std::shared_ptr<Device> OpenHidrawDevice(const std::string& path, DWORD desiredAccess, DWORD shareMode)
{
    std::unique_ptr<DeviceNode> node = DeviceNode::Open(path, OpenFlagsForAccess(desiredAccess), shareMode);
    if (!node)
        return nullptr;
    return std::make_shared<HidrawDevice>(std::move(node));
}

}  // namespace platform::devices
