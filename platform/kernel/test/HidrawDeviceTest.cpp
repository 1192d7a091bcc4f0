// The hidraw backend against a pretend /dev/hidraw0 answered by FakeSysCalls.
#include "FakeSysCalls.h"
#include "ScopedHandle.h"
#include "TempFolder.h"

#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

namespace {

using platform::testing::ScopedHandle;

// The one node every test opens; the fixture registers it with the fake as a character device, so
// a path the fake does not know stays absent.
constexpr const char* kNode = "/dev/hidraw0";

// Each test gets a fresh FakeSysCalls, installed through scoped_ for the fixture's lifetime. Every
// ioctl on the node goes to Answer, which reads descriptor_, answer_, featureErrno_ and setTakes_,
// so a test changes those fields before making the call they should shape.
class HidrawDeviceTest : public ::testing::Test {
protected:
    HidrawDeviceTest()
    {
        fake_.fileTypes[kNode] = S_IFCHR;
        // The lambda captures this, which holds because fake_ is a member and dies with the
        // fixture.
        fake_.ioctl = [this](unsigned long request, void* argument) { return Answer(request, argument); };
    }

    // The default share is read plus write; passing 0 asks for no sharing, which the
    // exclusive-lock test relies on.
    static ScopedHandle Open(DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
    {
        return ScopedHandle(
            CreateFileA(kNode, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr));
    }

    // Answers the hidraw ioctls the backend issues, and fails any other request with ENOTTY, as a
    // kernel would for a request it does not handle.
    int Answer(unsigned long request, void* argument)
    {
        if (request == HIDIOCGRAWINFO) {
            auto* info = static_cast<hidraw_devinfo*>(argument);
            info->bustype = 3;
            info->vendor = 0x3689;
            // 0x8762 stored as int16_t is -30878; the attributes test expects 0x8762 back, so the
            // backend must read the field as unsigned.
            info->product = static_cast<int16_t>(0x8762);  // negative as the kernel's signed field
            return 0;
        }
        if (request == HIDIOCGRDESCSIZE) {
            *static_cast<int*>(argument) = static_cast<int>(descriptor_.size());
            return 0;
        }
        if (request == HIDIOCGRDESC) {
            auto* out = static_cast<hidraw_report_descriptor*>(argument);
            // Copies at most out->size bytes, so a caller that asks for fewer gets a cut
            // descriptor rather than an overrun.
            std::memcpy(out->value, descriptor_.data(), std::min<size_t>(out->size, descriptor_.size()));
            return 0;
        }
        // The set and get feature requests (numbers 0x06 and 0x07 of type 'H') carry the buffer
        // length in their size field, so they cannot equal one constant and are matched by type
        // and number instead.
        if (_IOC_TYPE(request) == 'H' && (_IOC_NR(request) == 0x06 || _IOC_NR(request) == 0x07)) {
            // A non-zero featureErrno_ fails set and get alike, which the error-mapping test uses.
            if (featureErrno_ != 0) {
                errno = featureErrno_;
                return -1;
            }
            auto* bytes = static_cast<uint8_t*>(argument);
            size_t length = _IOC_SIZE(request);
            if (_IOC_NR(request) == 0x06) {
                sent_.assign(bytes, bytes + length);
                // Returns how many bytes the device took. With the default SIZE_MAX that is the
                // whole report; with setTakes_ = 3 a 5-byte report returns 3, a short write.
                return static_cast<int>(std::min(length, setTakes_));
            }
            // answer_ holds 3 bytes, so an 8-byte get returns 3 and leaves bytes 3 to 7 for the
            // backend to deal with.
            size_t count = std::min(length, answer_.size());
            std::memcpy(bytes, answer_.data(), count);
            return static_cast<int>(count);
        }
        errno = ENOTTY;
        return -1;
    }

    FakeSysCalls fake_;
    // Declared after fake_, so it is built after it and destroyed before it.
    ScopedSysCalls scoped_{fake_};
    // The test compares what GetReportDescriptor returns with these bytes, one by one.
    std::vector<uint8_t> descriptor_ = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0};
    std::vector<uint8_t> answer_ = {0x01, 0x20, 0x30};
    std::vector<uint8_t> sent_;
    int featureErrno_ = 0;
    size_t setTakes_ = SIZE_MAX;  // how many bytes of a set report the device takes
};

// Expects a read-write, close-on-exec open with a non-blocking shared flock, one fd until Close,
// then none and no bad closes.
TEST_F(HidrawDeviceTest, OpensReadWriteWithASharedLockHeldUntilClosed)
{
    ScopedHandle handle = Open();
    ASSERT_NE(handle.Get(), INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(fake_.lastOpenFlags & O_ACCMODE, O_RDWR);
    EXPECT_NE(fake_.lastOpenFlags & O_CLOEXEC, 0);
    EXPECT_EQ(fake_.lastFlockOperation, LOCK_SH | LOCK_NB);
    EXPECT_EQ(fake_.openFds.size(), 1u);
    EXPECT_NE(platform::DeviceFromHandle(handle.Get()), nullptr);
    EXPECT_TRUE(handle.Close());
    EXPECT_TRUE(fake_.openFds.empty());
    EXPECT_EQ(fake_.badCloses, 0);
}

TEST_F(HidrawDeviceTest, AnOpenThatSharesNothingAsksForAnExclusiveLock)
{
    ScopedHandle handle = Open(0);
    ASSERT_NE(handle.Get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(fake_.lastFlockOperation, LOCK_EX | LOCK_NB);
    handle.Close();
}

TEST_F(HidrawDeviceTest, OpenFailuresTellNoPermissionFromNotPresent)
{
    struct Case {
        int openErrno;
        int flockErrno;
        DWORD expected;
    };
    // Each case fails either the open or the flock. A refused open of either kind must leave no fd
    // behind.
    const Case cases[] = {
        {EACCES, 0, ERROR_ACCESS_DENIED},
        {ENOENT, 0, ERROR_FILE_NOT_FOUND},
        {ENODEV, 0, ERROR_DEVICE_NOT_CONNECTED},
        {0, EWOULDBLOCK, ERROR_SHARING_VIOLATION},  // another program holds it exclusively
    };
    for (const Case& c : cases) {
        fake_.openErrno = c.openErrno;
        fake_.flockErrno = c.flockErrno;
        EXPECT_EQ(Open().Get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.expected) << "errno " << c.openErrno << "/" << c.flockErrno;
        EXPECT_TRUE(fake_.openFds.empty());  // nothing left open on a refused open
    }
    // A missing node is not present at all.
    EXPECT_EQ(CreateFileA("/dev/hidraw99", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(HidrawDeviceTest, AttributesAreUnsignedAndTheVersionComesFromSysfs)
{
    // The version is read as hex text: "0105\n" becomes 0x0105.
    fake_.textFiles["/sys/class/hidraw/hidraw0/device/../../bcdDevice"] = "0105\n";
    ScopedHandle handle = Open();
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    platform::HidAttributes attributes;
    ASSERT_TRUE(device->GetAttributes(attributes));
    EXPECT_EQ(attributes.vendorId, 0x3689);
    EXPECT_EQ(attributes.productId, 0x8762);
    EXPECT_EQ(attributes.versionNumber, 0x0105);
    handle.Close();
}

TEST_F(HidrawDeviceTest, ReportDescriptorAndFeatureReports)
{
    ScopedHandle handle = Open();
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);

    std::vector<uint8_t> descriptor;
    ASSERT_TRUE(device->GetReportDescriptor(descriptor));
    EXPECT_EQ(descriptor, descriptor_);

    const uint8_t request[5] = {0x02, 0x53, 0x00, 0x00, 0x00};
    ASSERT_TRUE(device->SetFeature(request, sizeof request));
    EXPECT_EQ(sent_, std::vector<uint8_t>(request, request + sizeof request));

    // Filling the buffer with 0xAA, with report id 0x01 first, makes any byte the backend neither
    // filled nor zeroed show up in the comparison.
    uint8_t report[8];
    std::memset(report, 0xAA, sizeof report);
    report[0] = 0x01;
    ASSERT_TRUE(device->GetFeature(report, sizeof report));
    const uint8_t expected[8] = {0x01, 0x20, 0x30, 0, 0, 0, 0, 0};  // a short transfer reads as zeros
    EXPECT_EQ(std::memcmp(report, expected, sizeof report), 0);
    EXPECT_EQ(platform::FeatureReportBytesReceived(), 3u);  // and says how many bytes came
    handle.Close();
}

TEST_F(HidrawDeviceTest, FeatureReportErrorsBecomeThePlatformsCodes)
{
    ScopedHandle handle = Open();
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    // Each errno must map to the same code for set and for get.
    const std::pair<int, DWORD> cases[] = {
        {ETIMEDOUT, ERROR_SEM_TIMEOUT},
        {EPIPE, ERROR_BROKEN_PIPE},
        {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
        {EIO, ERROR_IO_DEVICE},
    };
    uint8_t report[4] = {0x02};
    for (auto [error, code] : cases) {
        featureErrno_ = error;
        SetLastError(0);
        EXPECT_FALSE(device->SetFeature(report, sizeof report));
        EXPECT_EQ(GetLastError(), code);
        SetLastError(0);
        EXPECT_FALSE(device->GetFeature(report, sizeof report));
        EXPECT_EQ(GetLastError(), code);
    }
    // A zero-length get is refused before any ioctl is made; ScsiCommand is not a hidraw operation
    // and reports ERROR_INVALID_FUNCTION.
    EXPECT_FALSE(device->GetFeature(report, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    uint8_t status = 0;
    size_t transferred = 0;
    EXPECT_FALSE(device->ScsiCommand(report, 1, true, nullptr, 0, status, transferred));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    handle.Close();
}

TEST_F(HidrawDeviceTest, ASetReportTheDeviceTookOnlyInPartFails)
{
    ScopedHandle handle = Open();
    auto device = platform::DeviceFromHandle(handle.Get());
    ASSERT_NE(device, nullptr);
    const uint8_t request[5] = {0x02, 0x53, 0x00, 0x00, 0x00};
    // The device takes 3 of 5 bytes, and this short write must fail as ERROR_IO_DEVICE; once
    // setTakes_ is 5 the same call succeeds.
    setTakes_ = 3;
    SetLastError(0);
    EXPECT_FALSE(device->SetFeature(request, sizeof request));
    EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
    setTakes_ = sizeof request;
    EXPECT_TRUE(device->SetFeature(request, sizeof request));
    handle.Close();
}

// The device object keeps the fd open after the handle is closed. The fd goes only when the last
// holder resets it, and the stale handle then finds nothing.
TEST_F(HidrawDeviceTest, ADeviceOutlivesItsHandleForWhoeverStillHoldsIt)
{
    ScopedHandle handle = Open();
    const HANDLE closed = handle.Get();
    auto device = platform::DeviceFromHandle(closed);
    EXPECT_TRUE(handle.Close());
    EXPECT_EQ(platform::DeviceFromHandle(closed), nullptr);
    EXPECT_EQ(fake_.openFds.size(), 1u);
    device.reset();
    EXPECT_TRUE(fake_.openFds.empty());
}

TEST_F(HidrawDeviceTest, InterfacesAreHidrawNodesInKernelOrderThenSimulatedOnes)
{
    TempFolder simulator;
    // Points the simulated-device folder at a temporary folder, where the backend reads the
    // "devices" list.
    ScopedEnvironment dir("LUMO_KEYSIM_DIR", simulator.Path());
    // "null", "sg0", "hidrawx" and bare "hidraw" must be skipped. The hidraw nodes are expected in
    // numeric order (0, 2, 10), not text order (0, 10, 2).
    fake_.devNames = {"hidraw10", "null", "hidraw2", "hidrawx", "hidraw0", "sg0", "hidraw"};
    // Simulated entries are expected in file order, with "\r" and blank lines dropped. "../escape"
    // is rejected even though it exists as a socket, and "hid-gone" is skipped because it has no
    // socket.
    fake_.textFiles[simulator / "devices"] = "hid-1\nhid-0\r\n\n../escape\nhid-gone\nhid-2\n";
    for (const char* name : {"hid-0", "hid-1", "hid-2"})
        fake_.fileTypes[simulator / name] = S_IFSOCK;
    fake_.fileTypes[simulator / "../escape"] = S_IFSOCK;

    std::vector<std::string> paths;
    for (const platform::HidInterface& interface : platform::ListHidInterfaces())
        paths.push_back(interface.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev/hidraw0", "/dev/hidraw2", "/dev/hidraw10", simulator / "hid-1",
                                               simulator / "hid-0", simulator / "hid-2"}));
}

// A valid handle that is not a device yields nullptr and ERROR_INVALID_HANDLE.
TEST_F(HidrawDeviceTest, OnlyDevicesAreDevices)
{
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    ASSERT_NE(semaphore, nullptr);
    SetLastError(0);
    EXPECT_EQ(platform::DeviceFromHandle(semaphore), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(semaphore);
}

}  // namespace
