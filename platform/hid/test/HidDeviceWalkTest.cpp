// The device walk and the report exchange as the key library and the native
// client run them, through the platform's real hidraw backend on pretend
// /dev/hidraw nodes: what reached the node is what the test checks.
#include "support/FakeHidraw.h"

#include <ScopedHandle.h>

#include <platform/HidDescriptor.h>
#include <platform/hid.h>
#include <platform/setupapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::hid::BuildKeyReportDescriptor;
using platform::testing::FakeHidNode;
using platform::testing::FakeHidraw;
using platform::testing::ScopedHandle;
using platform::testing::ScopedSysCalls;
using Bytes = std::vector<uint8_t>;

// Vendor and product ids that every node made by Key reports through HidD_GetAttributes.
constexpr uint16_t kKeyVendor = 0x3689;
constexpr uint16_t kKeyProduct = 0x8762;
// Feature report length built into the key descriptor and expected back as
// FeatureReportByteLength; byte 0 of every report of this length carries the report id.
constexpr uint16_t kReportLength = 65;

// A mouse: one application collection, input report of 4 bytes without ids.
const Bytes kMouseDescriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1,
                                0x00, 0x75, 0x08, 0x95, 0x04, 0x81, 0x06, 0xC0, 0xC0};

// The detail record the key library passes: the size field, then 256 bytes of path.
struct DetailRecord {
    // Four bytes of size field followed by 256 bytes of path, so the longest path that fits is 255
    // characters plus its NUL (4 + 255 + 1 = 260).
    uint8_t bytes[260];
    // Views the raw bytes as the detail structure so that its size field can be set and the buffer
    // passed to SetupDiGetDeviceInterfaceDetailA.
    SP_DEVICE_INTERFACE_DETAIL_DATA_A* Detail() { return reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(bytes); }
    // Reads the NUL-terminated path that starts right after the 4-byte size field; a
    // zero-initialised record gives an empty string.
    std::string Path() const { return reinterpret_cast<const char*>(bytes + 4); }
};

// Interface data whose cbSize is the structure's own size; the backend refuses nearby sizes such
// as 0, 27, 29 and 32.
SP_DEVICE_INTERFACE_DATA InterfaceData()
{
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    return data;
}

struct SeenDevice {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// The key library's walk: fixed 260-byte record, no size query. Every interface
// that opens and tells its attributes is reported; the walk ends at the first
// failing enumeration or detail call, whose last error is kept.
std::vector<SeenDevice> WalkLikeTheKeyLibrary(DWORD& endError)
{
    // Filled in enumeration order, one entry per interface that both opened and answered
    // HidD_GetAttributes.
    std::vector<SeenDevice> seen;
    GUID hidGuid{};
    HidD_GetHidGuid(&hidGuid);
    // The list is a snapshot of the interfaces present now; later nodes do not join it.
    HDEVINFO list = SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_NE(list, INVALID_HANDLE_VALUE);
    if (list == INVALID_HANDLE_VALUE)
        return seen;
    // No upper bound: only a failing enumeration or detail call leaves the loop, normally with
    // ERROR_NO_MORE_ITEMS after the last index.
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data = InterfaceData();
        if (!SetupDiEnumDeviceInterfaces(list, nullptr, &hidGuid, index, &data)) {
            endError = GetLastError();
            break;
        }
        DetailRecord record{};
        // The fixed-part size the key library writes; 8 and 0 are refused with
        // ERROR_INVALID_USER_BUFFER.
        record.Detail()->cbSize = 5;
        // No required-size query, so a path longer than 255 characters fails here with
        // ERROR_INSUFFICIENT_BUFFER and ends the whole walk rather than skipping that one
        // interface.
        if (!SetupDiGetDeviceInterfaceDetailA(list, &data, record.Detail(), sizeof record.bytes, nullptr, nullptr)) {
            endError = GetLastError();
            break;
        }
        ScopedHandle device(CreateFileA(record.Path().c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        // A node that refuses to open (for example with EACCES) is skipped, and the walk goes on
        // to the next index.
        if (!device.Valid())
            continue;
        HIDD_ATTRIBUTES attributes{};
        // An interface that opens but does not answer with attributes is dropped silently.
        if (HidD_GetAttributes(device.Get(), &attributes)) {
            // The backend must fill in Size itself, since the structure was zeroed before the
            // call.
            EXPECT_EQ(attributes.Size, sizeof(HIDD_ATTRIBUTES));
            seen.push_back({record.Path(), attributes.VendorID, attributes.ProductID});
        }
    }
    // Destroyed however the loop ended, so no list outlives the walk.
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));
    return seen;
}

class HidDeviceWalk : public ::testing::Test {
protected:
    // Runs before every test, so each test sees only the nodes it adds to fake_.
    void SetUp() override
    {
        // An empty simulator folder of our own, so no simulated device joins the list.
        char folder[] = "/tmp/lumo-hid-test-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so folder holds the real name afterwards; a failed
        // ASSERT here skips the test body.
        ASSERT_NE(mkdtemp(folder), nullptr);
        simulatorFolder_ = folder;
        const char* previous = std::getenv("LUMO_KEYSIM_DIR");
        if (previous != nullptr)
            previousSimulatorFolder_ = previous;
        // Kept apart from the saved string so that an unset variable is unset again afterwards,
        // not restored as an empty value.
        hadSimulatorFolder_ = previous != nullptr;
        // The third argument 1 overwrites any value already in the environment.
        setenv("LUMO_KEYSIM_DIR", folder, 1);
    }
    void TearDown() override
    {
        // Every handle opened in the test body must be closed by now, including those opened
        // inside the walk.
        EXPECT_EQ(fake_.OpenDescriptors(), 0u) << "a device node was left open";
        rmdir(simulatorFolder_.c_str());
        // Puts the environment back as SetUp found it.
        if (hadSimulatorFolder_) {
            setenv("LUMO_KEYSIM_DIR", previousSimulatorFolder_.c_str(), 1);
        } else {
            unsetenv("LUMO_KEYSIM_DIR");
        }
    }

    // A node that answers as the key: fixed ids and a descriptor built for reportLength, whose
    // caps give usage page 0xFF00, usage 1 and that feature length.
    static FakeHidNode Key(const std::string& name, uint16_t reportLength = kReportLength)
    {
        FakeHidNode node;
        node.name = name;
        node.vendorId = kKeyVendor;
        node.productId = kKeyProduct;
        node.descriptor = BuildKeyReportDescriptor(reportLength);
        // Answer bytes run 0xA0, 0xA1, …; for 65 bytes the last is 0xE0, and the cast wraps longer
        // answers back through 0x00.
        for (uint16_t i = 0; i < reportLength; ++i)
            node.featureAnswer.push_back(static_cast<uint8_t>(0xA0 + i));
        return node;
    }
    // A second, non-key device with other ids and the descriptor above; it has no feature answer.
    static FakeHidNode Mouse(const std::string& name)
    {
        FakeHidNode node;
        node.name = name;
        node.vendorId = 0x046D;
        node.productId = 0xC077;
        node.descriptor = kMouseDescriptor;
        return node;
    }

    // Opens a path for read and write with shared access, as both clients do.
    static ScopedHandle Open(const std::string& path)
    {
        return ScopedHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    // Walks as the key library does, expecting the one device there is, and opens it.
    static ScopedHandle WalkToTheOnlyDevice()
    {
        // The end error is ignored here; only the count of devices matters.
        DWORD endError = 0;
        const std::vector<SeenDevice> seen = WalkLikeTheKeyLibrary(endError);
        EXPECT_EQ(seen.size(), 1u);
        // An invalid handle lets callers stop with ASSERT_TRUE(device.Valid()).
        if (seen.size() != 1)
            return ScopedHandle();
        return Open(seen[0].path);
    }

    // Holds the nodes and records what each one received; ScopedSysCalls routes the backend's
    // system calls here while it is in scope.
    FakeHidraw fake_;
    // Left protected so that a test can place sockets in the folder the simulator variable names.
    std::string simulatorFolder_;

private:
    std::string previousSimulatorFolder_;
    bool hadSimulatorFolder_ = false;
};

TEST_F(HidDeviceWalk, TheKeyLibrarysWalkSeesEveryNodeInOrderAndEndsWithNoMoreItems)
{
    // Node order is the enumeration order: indices 0 to 3 are the mouse, a key, the unopenable key
    // and another key.
    fake_.AddNode(Mouse("hidraw0"));
    fake_.AddNode(Key("hidraw1"));
    FakeHidNode unreadable = Key("hidraw2");
    unreadable.openErrno = EACCES;
    fake_.AddNode(unreadable);
    fake_.AddNode(Key("hidraw3"));
    ScopedSysCalls inForce(fake_);

    DWORD endError = 0;
    const std::vector<SeenDevice> seen = WalkLikeTheKeyLibrary(endError);
    // The walk reaches the end of the list instead of stopping at the node that refused to open.
    EXPECT_EQ(endError, ERROR_NO_MORE_ITEMS);
    ASSERT_EQ(seen.size(), 3u) << "the node that refuses to open is skipped";
    EXPECT_EQ(seen[0].vendorId, 0x046D);
    EXPECT_EQ(seen[0].productId, 0xC077);
    EXPECT_EQ(seen[1].vendorId, kKeyVendor);
    EXPECT_EQ(seen[1].productId, kKeyProduct);
    EXPECT_NE(seen[1].path.find("hidraw1"), std::string::npos) << seen[1].path;
    EXPECT_NE(seen[2].path.find("hidraw3"), std::string::npos) << seen[2].path;
}

TEST_F(HidDeviceWalk, AKeysFeatureReportsCarryTheBytesTheKeyLibrarySends)
{
    fake_.AddNode(Key("hidraw0"));
    ScopedSysCalls inForce(fake_);
    ScopedHandle device = WalkToTheOnlyDevice();
    ASSERT_TRUE(device.Valid());
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(device.Get(), &preparsed));
    HIDP_CAPS caps{};
    ASSERT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.FeatureReportByteLength, kReportLength);
    EXPECT_EQ(caps.UsagePage, 0xFF00);
    EXPECT_EQ(caps.Usage, 0x0001);
    EXPECT_EQ(caps.InputReportByteLength, 0);
    EXPECT_EQ(caps.OutputReportByteLength, 0);

    // Buffers far longer than the report: only the first 65 bytes may be sent or overwritten.
    uint8_t report[513] = {};
    report[0] = 0x02;
    report[1] = 0x53;
    report[2] = 0x11;
    // Sends caps.FeatureReportByteLength bytes, so what the node records is the three set bytes
    // followed by 62 zeros.
    ASSERT_TRUE(HidD_SetFeature(device.Get(), report, caps.FeatureReportByteLength));
    uint8_t answer[513] = {};
    // Byte 0 asks for report id 1; HidD_GetFeature overwrites the buffer with the node's answer.
    answer[0] = 0x01;
    ASSERT_TRUE(HidD_GetFeature(device.Get(), answer, caps.FeatureReportByteLength));
    EXPECT_TRUE(HidD_FreePreparsedData(preparsed));
    EXPECT_TRUE(device.Close());

    const FakeHidNode& node = fake_.Node(0);
    ASSERT_EQ(node.setFeatures.size(), 1u);
    Bytes expectedRequest(kReportLength, 0);
    expectedRequest[0] = 0x02;
    expectedRequest[1] = 0x53;
    expectedRequest[2] = 0x11;
    EXPECT_EQ(node.setFeatures[0], expectedRequest);
    ASSERT_EQ(node.getFeatureRequests.size(), 1u);
    EXPECT_EQ(node.getFeatureRequests[0].size(), kReportLength);
    EXPECT_EQ(node.getFeatureRequests[0][0], 0x01) << "the wanted report id goes down in byte 0";
    EXPECT_EQ(Bytes(answer, answer + kReportLength), node.featureAnswer);
    // answer[65] is the first byte past the report and must still hold its initial zero.
    EXPECT_EQ(answer[kReportLength], 0) << "nothing beyond the report length is written";
}

// Every key command asks for the caps before each report; the node's descriptor is read
// once per open handle, and every caps still comes out of it.
TEST_F(HidDeviceWalk, TheReportDescriptorIsReadOncePerHandle)
{
    fake_.AddNode(Key("hidraw0"));
    ScopedSysCalls inForce(fake_);
    // Gets and frees preparsed data per call, as a key command does; returns 0 when none can be
    // had, which the ASSERT_EQ against kReportLength then catches.
    const auto featureReportLength = [](HANDLE device) -> USHORT {
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        if (!HidD_GetPreparsedData(device, &preparsed))
            return 0;
        HIDP_CAPS caps{};
        EXPECT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
        EXPECT_TRUE(HidD_FreePreparsedData(preparsed));
        return caps.FeatureReportByteLength;
    };
    // Two handles in turn, each closed when its iteration ends, so the ioctl counts below grow by
    // one per handle.
    for (size_t handles = 1; handles <= 2; ++handles) {
        ScopedHandle device = Open("/dev/hidraw0");
        ASSERT_TRUE(device.Valid());
        // Each of the two commands queries the caps twice, four queries per handle, yet the
        // descriptor is fetched only once for that handle.
        for (const uint8_t command : {uint8_t{0x53}, uint8_t{0x54}}) {
            ASSERT_EQ(featureReportLength(device.Get()), kReportLength);
            // The id and command go in bytes 0 and 1, and the rest of the 65 bytes are zero.
            uint8_t report[kReportLength] = {0x02, command};
            ASSERT_TRUE(HidD_SetFeature(device.Get(), report, kReportLength));
            ASSERT_EQ(featureReportLength(device.Get()), kReportLength);
            // The same buffer is reused for the read: its byte 0 now asks for report id 1.
            report[0] = 0x01;
            ASSERT_TRUE(HidD_GetFeature(device.Get(), report, kReportLength));
        }
        // Counts are cumulative over the whole test: 1 after the first handle, 2 after the second.
        EXPECT_EQ(fake_.IoctlCalls(HIDIOCGRDESCSIZE), handles);
        EXPECT_EQ(fake_.IoctlCalls(HIDIOCGRDESC), handles);
    }
    const FakeHidNode& node = fake_.Node(0);
    ASSERT_EQ(node.setFeatures.size(), 4u);
    for (size_t i = 0; i < node.setFeatures.size(); ++i) {
        Bytes expected(kReportLength, 0);
        expected[0] = 0x02;
        // Commands alternate across both handles: 0x53, 0x54, 0x53, 0x54.
        expected[1] = i % 2 == 0 ? 0x53 : 0x54;
        EXPECT_EQ(node.setFeatures[i], expected) << "report " << i;
    }
    EXPECT_EQ(node.getFeatureRequests.size(), 4u);
}

TEST_F(HidDeviceWalk, TheNativeClientsSizeQueryGivesTheRequiredSize)
{
    fake_.AddNode(Key("hidraw0"));
    ScopedSysCalls inForce(fake_);
    GUID hidGuid{};
    HidD_GetHidGuid(&hidGuid);
    HDEVINFO list = SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &hidGuid, 0, &data));
    EXPECT_EQ(data.InterfaceClassGuid, GUID_DEVINTERFACE_HID);

    DWORD required = 0;
    // With no buffer and size 0 the call fails with ERROR_INSUFFICIENT_BUFFER but still reports
    // the size it needs.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(list, &data, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<uint8_t> buffer(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());

    struct Refusal {
        const char* what;
        DWORD cbSize;
        DWORD size;
        DWORD error;
    };
    // The first three are rejected as a bad buffer even where there is room, while only a buffer
    // that is large enough in structure but short by one byte gets ERROR_INSUFFICIENT_BUFFER.
    const Refusal refusals[] = {
        {"the 64-bit size field 8", 8, required, ERROR_INVALID_USER_BUFFER},
        {"a size field of 0", 0, required, ERROR_INVALID_USER_BUFFER},
        {"a buffer smaller than the fixed part", 5, 4, ERROR_INVALID_USER_BUFFER},
        {"a buffer one byte short", 5, required - 1, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        detail->cbSize = refusal.cbSize;
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(list, &data, detail, refusal.size, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), refusal.error);
    }

    detail->cbSize = 5;
    DWORD requiredAgain = 0;
    // With exactly the required size the call succeeds and reports the same size again.
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(list, &data, detail, required, &requiredAgain, nullptr));
    EXPECT_EQ(requiredAgain, required);
    const std::string path(reinterpret_cast<const char*>(buffer.data() + 4));
    // For example, a 12-character path needs 4 + 12 + 1 = 17 bytes.
    EXPECT_EQ(required, 4 + path.size() + 1) << "size field, path and its NUL";
    // The required size includes the NUL, so the buffer's last byte is the terminator.
    EXPECT_EQ(buffer.back(), 0);

    EXPECT_TRUE(Open(path).Valid()) << path;
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));
}

TEST_F(HidDeviceWalk, TheKeyLibrarysRecordHoldsPathsOfAtMost255Characters)
{
    // Paths under the simulator folder are counted with its trailing slash, so the file names are
    // sized to give whole paths of 255 and 256 characters.
    const std::string folder = simulatorFolder_ + "/";
    const std::string longest = std::string(255 - folder.size(), 'k');
    const std::string tooLong = std::string(256 - folder.size(), 'l');
    // Sockets in the simulator folder are listed as HID interfaces in the order they were added.
    fake_.AddSocket(simulatorFolder_, longest);
    fake_.AddSocket(simulatorFolder_, tooLong);
    ScopedSysCalls inForce(fake_);

    HDEVINFO list =
        SetupDiGetClassDevsA(&GUID_DEVINTERFACE_HID, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    DetailRecord record{};
    record.Detail()->cbSize = 5;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_DEVINTERFACE_HID, 0, &data));
    DWORD required = 0;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(list, &data, record.Detail(), 260, &required, nullptr));
    EXPECT_EQ(record.Path(), folder + longest);
    // A 255-character path fills the record exactly: 4 + 255 + 1 = 260.
    EXPECT_EQ(required, 260u);

    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_DEVINTERFACE_HID, 1, &data));
    // Fills the record with 0x55 so that any partial write into it shows.
    std::memset(record.bytes, 0x55, sizeof record.bytes);
    // The memset also overwrote the size field, so it must be set again.
    record.Detail()->cbSize = 5;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(list, &data, record.Detail(), 260, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // One character more than fits needs 261 bytes.
    EXPECT_EQ(required, 261u);
    EXPECT_EQ(record.bytes[4], 0x55) << "nothing is written into a record that is too small";
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));

    DWORD endError = 0;
    // The first socket's detail call succeeds but nothing opens at that path, so it is skipped;
    // the second socket's detail call then ends the walk.
    EXPECT_TRUE(WalkLikeTheKeyLibrary(endError).empty()) << "nothing serves those sockets";
    EXPECT_EQ(endError, ERROR_INSUFFICIENT_BUFFER) << "the walk ends at the path that does not fit";
}

TEST_F(HidDeviceWalk, InterfaceDataOfTheWrongSizeIsRefused)
{
    fake_.AddNode(Key("hidraw0"));
    ScopedSysCalls inForce(fake_);
    HDEVINFO list =
        SetupDiGetClassDevsA(&GUID_DEVINTERFACE_HID, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    // Any size but the structure's own is refused, whether too small, off by one or larger.
    for (DWORD size : {0u, 27u, 29u, 32u}) {
        SCOPED_TRACE(size);
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = size;
        EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_DEVINTERFACE_HID, 0, &data));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    }
    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_DEVINTERFACE_HID, 0, &data));
    // The detail call checks the size field of the interface data it is given as well, even for
    // data a successful enumeration filled in.
    data.cbSize = 32;
    DetailRecord record{};
    record.Detail()->cbSize = 5;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(list, &data, record.Detail(), 260, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));
}

TEST_F(HidDeviceWalk, TheListIsASnapshotThatLivesUntilDestroyed)
{
    fake_.AddNode(Key("hidraw0"));
    ScopedSysCalls inForce(fake_);
    HDEVINFO first =
        SetupDiGetClassDevsA(&GUID_DEVINTERFACE_HID, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Added after the first list was built, so only the second list has an entry at index 1.
    fake_.AddNode(Mouse("hidraw1"));
    HDEVINFO second =
        SetupDiGetClassDevsA(&GUID_DEVINTERFACE_HID, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);

    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(first, nullptr, &GUID_DEVINTERFACE_HID, 1, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(SetupDiEnumDeviceInterfaces(second, nullptr, &GUID_DEVINTERFACE_HID, 1, &data));

    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(first));
    // A destroyed list is no longer recognised: enumerating it or destroying it again both fail
    // with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(first, nullptr, &GUID_DEVINTERFACE_HID, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Destroying one list leaves the other untouched.
    EXPECT_TRUE(SetupDiEnumDeviceInterfaces(second, nullptr, &GUID_DEVINTERFACE_HID, 0, &data));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(second));
}

TEST_F(HidDeviceWalk, FeatureReportErrorsReachTheLastError)
{
    FakeHidNode timingOut = Key("hidraw0");
    // Only feature reports fail; opening and attributes still work, so the walk below sees both
    // nodes.
    timingOut.featureErrno = ETIMEDOUT;
    fake_.AddNode(timingOut);
    FakeHidNode broken = Key("hidraw1");
    broken.featureErrno = EPIPE;
    fake_.AddNode(broken);
    ScopedSysCalls inForce(fake_);
    DWORD endError = 0;
    const std::vector<SeenDevice> seen = WalkLikeTheKeyLibrary(endError);
    ASSERT_EQ(seen.size(), 2u);

    uint8_t report[kReportLength] = {0x02, 0x53};
    ScopedHandle timing = Open(seen[0].path);
    ASSERT_TRUE(timing.Valid());
    EXPECT_FALSE(HidD_SetFeature(timing.Get(), report, sizeof report));
    // ETIMEDOUT from the node reaches the caller as ERROR_SEM_TIMEOUT, for both set and get.
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
    EXPECT_FALSE(HidD_GetFeature(timing.Get(), report, sizeof report));
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);

    ScopedHandle failing = Open(seen[1].path);
    ASSERT_TRUE(failing.Valid());
    EXPECT_FALSE(HidD_SetFeature(failing.Get(), report, sizeof report));
    // EPIPE maps to some other nonzero error, not to the timeout code.
    EXPECT_NE(GetLastError(), ERROR_SEM_TIMEOUT);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

TEST_F(HidDeviceWalk, ADeviceWithSeveralCollectionsGivesTheCapsOfTheFirst)
{
    FakeHidNode combined = Mouse("hidraw0");
    const Bytes key = BuildKeyReportDescriptor(33);
    // The key's collection is appended after the mouse's, so the caps below must ignore it.
    combined.descriptor.insert(combined.descriptor.end(), key.begin(), key.end());
    fake_.AddNode(combined);
    FakeHidNode malformed = Key("hidraw1");
    malformed.descriptor = {0x06, 0x00, 0xFF, 0xA1, 0x01, 0x95};  // cut inside an item
    fake_.AddNode(malformed);
    FakeHidNode empty = Key("hidraw2");
    empty.descriptor.clear();
    fake_.AddNode(empty);
    ScopedSysCalls inForce(fake_);
    DWORD endError = 0;
    const std::vector<SeenDevice> seen = WalkLikeTheKeyLibrary(endError);
    ASSERT_EQ(seen.size(), 3u);

    ScopedHandle device = Open(seen[0].path);
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(device.Get(), &preparsed));
    HIDP_CAPS caps{};
    ASSERT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.UsagePage, 0x0001);
    EXPECT_EQ(caps.Usage, 0x0002);
    // The 4-byte input report is counted with its leading id byte, giving 5.
    EXPECT_EQ(caps.InputReportByteLength, 5);
    // The key collection's 33-byte feature report does not show in the caps.
    EXPECT_EQ(caps.FeatureReportByteLength, 0);
    EXPECT_EQ(caps.NumberLinkCollectionNodes, 2);
    EXPECT_TRUE(HidD_FreePreparsedData(preparsed));
    device.Close();

    for (size_t i : {1u, 2u}) {
        SCOPED_TRACE(seen[i].path);
        device = Open(seen[i].path);
        preparsed = nullptr;
        // Both nodes pass the walk, since attributes do not need the descriptor, but a truncated
        // or empty descriptor yields no preparsed data.
        EXPECT_FALSE(HidD_GetPreparsedData(device.Get(), &preparsed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
        // On failure the output pointer is left null.
        EXPECT_EQ(preparsed, nullptr);
    }
}

TEST_F(HidDeviceWalk, HandlesBuffersAndPreparsedDataAreValidated)
{
    fake_.AddNode(Key("hidraw0"));
    ScopedSysCalls inForce(fake_);
    ScopedHandle device = WalkToTheOnlyDevice();
    ASSERT_TRUE(device.Valid());

    uint8_t report[kReportLength] = {0x02};
    // A null buffer or a zero length is refused before any report reaches the node, as the empty
    // record below shows.
    EXPECT_FALSE(HidD_SetFeature(device.Get(), nullptr, kReportLength));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(HidD_SetFeature(device.Get(), report, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(HidD_GetFeature(device.Get(), nullptr, kReportLength));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(HidD_GetAttributes(device.Get(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(HidD_GetPreparsedData(device.Get(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(fake_.Node(0).setFeatures.empty());

    PHIDP_PREPARSED_DATA preparsed = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(device.Get(), &preparsed));
    // A null caps pointer gives HIDP_STATUS_NULL rather than an invalid-data status.
    EXPECT_EQ(HidP_GetCaps(preparsed, nullptr), HIDP_STATUS_NULL);
    EXPECT_TRUE(HidD_FreePreparsedData(preparsed));
    HIDP_CAPS caps{};
    // Once freed, the pointer is no longer recognised as preparsed data, and a second free fails.
    EXPECT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_INVALID_PREPARSED_DATA);
    EXPECT_FALSE(HidD_FreePreparsedData(preparsed)) << "freed twice";
    int notPreparsed = 0;
    // A pointer that never came from HidD_GetPreparsedData is also refused.
    EXPECT_EQ(HidP_GetCaps(reinterpret_cast<PHIDP_PREPARSED_DATA>(&notPreparsed), &caps),
              HIDP_STATUS_INVALID_PREPARSED_DATA);
    EXPECT_FALSE(HidD_FreePreparsedData(nullptr));
    // Keeps the raw handle value so that calls can be tried on it after it is closed.
    const HANDLE closed = device.Get();
    EXPECT_TRUE(device.Close());

    // A closed handle and one that never was: no call reaches a device.
    for (HANDLE stale : {closed, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        HIDD_ATTRIBUTES attributes{};
        EXPECT_FALSE(HidD_GetAttributes(stale, &attributes));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(HidD_GetPreparsedData(stale, &preparsed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(HidD_SetFeature(stale, report, kReportLength));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(HidD_GetFeature(stale, report, kReportLength));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(fake_.Node(0).setFeatures.empty());
}

TEST_F(HidDeviceWalk, ListsAskedForOtherwiseAreEmptyOrRefused)
{
    fake_.AddNode(Key("hidraw0"));
    ScopedSysCalls inForce(fake_);
    const GUID otherClass = {0x53F56307u, 0xB6BFu, 0x11D0u, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
    // A list for a class with no interfaces is still a valid handle; it is simply empty.
    HDEVINFO other = SetupDiGetClassDevsA(&otherClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(other, nullptr, &otherClass, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(other));

    struct Refused {
        const char* what;
        const GUID* guid;
        const char* enumerator;
        DWORD flags;
    };
    // Only present device interfaces of a named class, with no enumerator filter, are supported;
    // each other combination is refused with ERROR_INVALID_PARAMETER.
    const Refused refused[] = {
        {"devices rather than interfaces", &GUID_DEVINTERFACE_HID, nullptr, DIGCF_PRESENT},
        {"no class without all classes", nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE},
        {"an enumerator filter", &GUID_DEVINTERFACE_HID, "USB", DIGCF_PRESENT | DIGCF_DEVICEINTERFACE},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        // Clearing the last error first shows the error comes from this call.
        SetLastError(0);
        EXPECT_EQ(SetupDiGetClassDevsA(r.guid, r.enumerator, nullptr, r.flags), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    // A list of the HID class: another class asked of it has no members.
    HDEVINFO hid =
        SetupDiGetClassDevsA(&GUID_DEVINTERFACE_HID, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    // A list built for the HID class has no members of any other class.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(hid, nullptr, &otherClass, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(hid, nullptr, &GUID_DEVINTERFACE_HID, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SP_DEVICE_INTERFACE_DATA forged = InterfaceData();
    // Interface data whose Reserved field this list did not fill in is refused.
    forged.Reserved = 7;
    DetailRecord record{};
    record.Detail()->cbSize = 5;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(hid, &forged, record.Detail(), 260, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    int notAList = 0;
    // A pointer that is not a list is refused as a handle.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(&notAList, nullptr, &GUID_DEVINTERFACE_HID, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(INVALID_HANDLE_VALUE, &data, record.Detail(), 260, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(hid));
}

}  // namespace
