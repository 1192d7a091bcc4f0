// Hostile hidraw nodes: one pretend key node (FakeHidraw) whose descriptor, feature
// reports or ioctls misbehave in one chosen way, for the tests that prove a device
// like that gives a clear failure and never a crash.
#pragma once

#include "FakeHidraw.h"

#include <platform/HidDescriptor.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

enum class Hostility {
    None,
    RawInfoFails,            // HIDIOCGRAWINFO fails with EIO
    DescriptorSizeFails,     // HIDIOCGRDESCSIZE fails with EIO
    DescriptorSizeHuge,      // HIDIOCGRDESCSIZE says 1 MiB
    DescriptorSizeNegative,  // HIDIOCGRDESCSIZE says -1
    DescriptorFails,         // HIDIOCGRDESC fails with EIO
    DescriptorOverlong,      // HIDIOCGRDESC says it wrote more than the largest descriptor
    FeatureFails,            // every feature report fails with EIO
    FeatureAnswersMore,      // a get-feature says it returned 1000 bytes more than asked
    FeatureAnswersNothing,   // a get-feature returns 0 bytes
};

// One hostile key node: its name, its descriptor and answer, and how its ioctls misbehave.
struct HostileNode {
    const char* name;
    std::vector<uint8_t> descriptor;
    Hostility hostility = Hostility::None;
    bool capsReadable = false;  // HidD_GetPreparsedData and HidP_GetCaps succeed
    bool answers = false;       // a key's whole feature report gets through (the chip ID reads)
};

inline constexpr uint16_t kHostileVendor = 0x3689;
inline constexpr uint16_t kHostileProduct = 0x8762;

// The key's own descriptor, cut after n bytes.
inline std::vector<uint8_t> TruncatedKeyDescriptor(size_t n)
{
    std::vector<uint8_t> descriptor = hid::BuildKeyReportDescriptor(65);
    descriptor.resize(std::min(n, descriptor.size()));
    return descriptor;
}

// Every hostile node the tests walk: bad descriptors, then bad ioctls on a good one.
inline std::vector<HostileNode> HostileNodes()
{
    const std::vector<uint8_t> good = hid::BuildKeyReportDescriptor(65);
    return {
        {"garbage descriptor", {0xFF, 0xFF, 0xFF, 0x13, 0x37, 0xA1, 0xC0, 0xC0, 0x00, 0xFE}},
        {"empty descriptor", {}},
        {"descriptor cut inside an item", TruncatedKeyDescriptor(5)},
        // An unclosed last collection is read as far as it goes.
        {"descriptor without its end collection", TruncatedKeyDescriptor(good.size() - 1), Hostility::None, true, true},
        {"no feature report (a mouse)",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x06, 0xC0},
         Hostility::None,
         true},
        {"65535-byte feature report", hid::BuildKeyReportDescriptor(65535), Hostility::None, true},
        {"2-byte feature report", hid::BuildKeyReportDescriptor(2), Hostility::None, true},
        {"raw info fails", good, Hostility::RawInfoFails, true},
        {"descriptor size fails", good, Hostility::DescriptorSizeFails},
        {"descriptor size huge", good, Hostility::DescriptorSizeHuge},
        {"descriptor size negative", good, Hostility::DescriptorSizeNegative},
        {"descriptor read fails", good, Hostility::DescriptorFails},
        {"descriptor longer than the largest", good, Hostility::DescriptorOverlong},
        {"feature reports fail", good, Hostility::FeatureFails, true},
        {"get-feature answers more than asked", good, Hostility::FeatureAnswersMore, true, true},
        {"get-feature answers nothing", good, Hostility::FeatureAnswersNothing, true},
    };
}

// The pretend hidraw stack with one key node (hidraw0) that misbehaves as told; every
// call not touched by the hostility goes to FakeHidraw.
class HostileHidraw final : public SysCalls {
public:
    explicit HostileHidraw(const HostileNode& node) : hostility_(node.hostility)
    {
        FakeHidNode key;
        key.name = "hidraw0";
        key.vendorId = kHostileVendor;
        key.productId = kHostileProduct;
        key.descriptor = node.descriptor;
        // A chip-ID answer, marker and 16 bytes, should a report ever get through.
        key.featureAnswer.assign(65, 0x5A);
        key.featureAnswer[0] = 0x20;
        if (hostility_ == Hostility::FeatureFails)
            key.featureErrno = EIO;
        if (hostility_ == Hostility::FeatureAnswersNothing)
            key.featureAnswer.clear();
        fake_.AddNode(std::move(key));
    }

    FakeHidraw& Fake() { return fake_; }

    int Open(const char* path, int flags) override { return fake_.Open(path, flags); }
    int Close(int fd) override { return fake_.Close(fd); }
    int Flock(int fd, int operation) override { return fake_.Flock(fd, operation); }
    bool ReadTextFile(const std::string& path, std::string& contents) override
    {
        return fake_.ReadTextFile(path, contents);
    }
    std::vector<std::string> ListDirectory(const std::string& path) override { return fake_.ListDirectory(path); }
    unsigned FileType(const std::string& path) override { return fake_.FileType(path); }
    std::string NodeName(const std::string& path) override { return fake_.NodeName(path); }

    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        switch (hostility_) {
        case Hostility::RawInfoFails:
            if (request == HIDIOCGRAWINFO)
                return Refuse(EIO);
            break;
        case Hostility::DescriptorSizeFails:
            if (request == HIDIOCGRDESCSIZE)
                return Refuse(EIO);
            break;
        case Hostility::DescriptorSizeHuge:
        case Hostility::DescriptorSizeNegative:
            if (request == HIDIOCGRDESCSIZE) {
                *static_cast<int*>(argument) = hostility_ == Hostility::DescriptorSizeHuge ? 1 << 20 : -1;
                return 0;
            }
            break;
        case Hostility::DescriptorFails:
            if (request == HIDIOCGRDESC)
                return Refuse(EIO);
            break;
        case Hostility::DescriptorOverlong:
            if (request == HIDIOCGRDESC) {
                const int result = fake_.Ioctl(fd, request, argument);
                static_cast<hidraw_report_descriptor*>(argument)->size = HID_MAX_DESCRIPTOR_SIZE + 1;
                return result;
            }
            break;
        case Hostility::FeatureAnswersMore:
            if (request == HIDIOCGFEATURE(_IOC_SIZE(request))) {
                const int result = fake_.Ioctl(fd, request, argument);
                return result < 0 ? result : static_cast<int>(_IOC_SIZE(request)) + 1000;
            }
            break;
        default: break;
        }
        return fake_.Ioctl(fd, request, argument);
    }

private:
    static int Refuse(int error)
    {
        errno = error;
        return -1;
    }

    Hostility hostility_;
    FakeHidraw fake_;
};

}  // namespace platform::testing
