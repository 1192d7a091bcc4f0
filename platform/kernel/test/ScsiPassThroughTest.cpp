// DeviceIoControl with the SCSI pass-through request, against a pretend SCSI generic
// node behind the drive path "\\.\K:".
#include "FakeSysCalls.h"
#include "TempFolder.h"

#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <scsi/sg.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>

namespace {

// The offsets fix the layout the native client sends. DataBuffer runs only from 20 to 24, so it
// holds a 4-byte token from ScsiDataBuffer, not a pointer.
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == 20);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == 24);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == 28);

// The 80-byte block the native client uses: the structure, 4 filler bytes, 32 bytes of sense.
struct PassThroughBlock {
    SCSI_PASS_THROUGH_DIRECT sptd;
    // Cdb ends at 28 + 16 = 44, so sptd is 44 bytes. The filler puts the sense area at offset 48,
    // the value MakeBlock stores in SenseInfoOffset.
    ULONG filler;
    UCHAR sense[32];
};
// 44 + 4 + 32 = 80, which is the default in and out size Send passes.
static_assert(sizeof(PassThroughBlock) == 80);

// Builds a well-formed request that each test then sends or spoils. Every field the tests do not
// vary is fixed here, so a refusal in the malformed cases comes only from the field a case
// changes.
PassThroughBlock MakeBlock(bool dataIn, uint8_t* data, ULONG length, std::initializer_list<uint8_t> cdb)
{
    PassThroughBlock block{};
    block.sptd.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    block.sptd.TargetId = 1;
    // CdbLength is always 16 and block{} zeroes the array, so a shorter cdb list reaches the
    // device padded with zeros to 16 bytes.
    block.sptd.CdbLength = 16;
    block.sptd.SenseInfoLength = 24;
    block.sptd.DataIn = dataIn ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT;
    block.sptd.DataTransferLength = length;
    block.sptd.TimeOutValue = 100;
    // Each call needs a block made here, since a token serves one call only.
    block.sptd.DataBuffer = ScsiDataBuffer(data);
    block.sptd.SenseInfoOffset = 48;
    std::copy(cdb.begin(), cdb.end(), block.sptd.Cdb);
    // With SenseInfoLength 24, the call may write sense bytes 0 to 23. Bytes 24 to 31 keep 0x5A,
    // which shows nothing was written past the length.
    std::memset(block.sense, 0x5A, sizeof block.sense);
    return block;
}

// Runs the pass-through against FakeSysCalls, where "/dev/lumo/K" is a character device. The ioctl
// hook records what the translation produced and answers with the status_, hostStatus_ and resid_
// a test has set.
class ScsiPassThroughTest : public ::testing::Test {
protected:
    ScsiPassThroughTest()
    {
        fake_.fileTypes["/dev/lumo/K"] = S_IFCHR;
        fake_.ioctl = [this](unsigned long request, void* argument) {
            // Any request other than SG_IO fails with ENOTTY, as on a node that is not SCSI
            // generic.
            if (request != SG_IO) {
                errno = ENOTTY;
                return -1;
            }
            auto* header = static_cast<sg_io_hdr_t*>(argument);
            // A copy of the whole header lets a test check each sg field. interface_id stays 0
            // unless this hook ran.
            seen_ = *header;
            cdb_.assign(header->cmdp, header->cmdp + header->cmd_len);
            auto* data = static_cast<uint8_t*>(header->dxferp);
            if (header->dxfer_direction == SG_DXFER_TO_DEV)
                written_.assign(data, data + header->dxfer_len);
            // A read fills the caller's data with 0x80 + i. A 4-byte read thus yields 80 81 82 83.
            if (header->dxfer_direction == SG_DXFER_FROM_DEV)
                for (unsigned i = 0; i < header->dxfer_len; ++i)
                    data[i] = static_cast<uint8_t>(0x80 + i);
            header->status = status_;
            header->host_status = hostStatus_;
            header->resid = resid_;
            return 0;
        };
    }

    HANDLE OpenDrive(const char* path = "\\\\.\\K:")
    {
        return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }

    // returned_ is preset to 1234 so a test can tell whether the call wrote it. As in the native
    // client, one block serves as both the in and the out buffer.
    BOOL Send(HANDLE drive, PassThroughBlock& block, DWORD inSize = 80, DWORD outSize = 80)
    {
        returned_ = 1234;
        return DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, inSize, &block, outSize, &returned_,
                               nullptr);
    }

    TempFolder simulator_;  // an empty simulator folder: no drive-K socket there
    // With no drive-K socket in that folder, the drive path resolves to the device node the fake
    // knows.
    ScopedEnvironment dir_{"LUMO_KEYSIM_DIR", simulator_.Path()};
    FakeSysCalls fake_;
    // Declared after fake_, so fake_ exists before it is installed and outlives it when members
    // are destroyed in reverse order.
    ScopedSysCalls scoped_{fake_};
    sg_io_hdr_t seen_{};
    std::vector<uint8_t> cdb_;
    std::vector<uint8_t> written_;
    unsigned char status_ = 0;
    unsigned short hostStatus_ = 0;
    int resid_ = 0;
    DWORD returned_ = 0;
};

TEST_F(ScsiPassThroughTest, WritePhaseCarriesTheCommandBlockAndTheData)
{
    HANDLE drive = OpenDrive();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(fake_.openedPaths.back(), "/dev/lumo/K");

    uint8_t request[5] = {0x00, 0x20, 0x01, 0x02, 0x03};
    PassThroughBlock block = MakeBlock(false, request, sizeof request, {0xDD, 0xFE, 0x00, 0x05, 0x00});
    ASSERT_TRUE(Send(drive, block)) << GetLastError();
    // 44 bytes come back, the structure alone, not the 80-byte out buffer.
    EXPECT_EQ(returned_, 44u);
    EXPECT_EQ(seen_.interface_id, 'S');
    EXPECT_EQ(seen_.dxfer_direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(seen_.dxfer_len, 5u);
    EXPECT_EQ(cdb_, (std::vector<uint8_t>{0xDD, 0xFE, 0x00, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(written_, std::vector<uint8_t>(request, request + 5));
    EXPECT_EQ(block.sptd.ScsiStatus, 0);
    EXPECT_EQ(block.sense[0], 0);  // no sense data: the sense area reads as 0
    EXPECT_EQ(block.sense[23], 0);
    EXPECT_EQ(block.sense[24], 0x5A);  // beyond SenseInfoLength nothing changes
    CloseHandle(drive);
}

TEST_F(ScsiPassThroughTest, ReadPhaseFillsTheCallersBufferAndReturnsTheStatus)
{
    HANDLE drive = OpenDrive();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    // A nonzero SCSI status still lets the call succeed. It is reported in ScsiStatus, not as a
    // failure.
    status_ = 0x02;
    uint8_t answer[4] = {};
    PassThroughBlock block = MakeBlock(true, answer, sizeof answer, {0xD1, 0xFE, 0x00, 0x00, 0x00, 0x04, 0x00});
    ASSERT_TRUE(Send(drive, block));
    EXPECT_EQ(seen_.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(answer[0], 0x80);
    EXPECT_EQ(answer[3], 0x83);
    EXPECT_EQ(block.sptd.ScsiStatus, 0x02);
    CloseHandle(drive);
}

// DataTransferLength comes back as the bytes transferred (SG_IO's dxfer_len minus its
// resid), so a caller sees an answer shorter than it asked for; a residual count out of
// range never claims more than was asked or less than nothing.
TEST_F(ScsiPassThroughTest, DataTransferLengthComesBackAsTheBytesTransferred)
{
    struct Case {
        bool dataIn;
        int resid;
        ULONG transferred;
    };
    // Examples: resid 1 of 8 gives 7. Resid 9 gives 0 rather than a wrapped huge value, and resid
    // -3 gives 8 rather than 11.
    const Case cases[] = {
        {true, 0, 8}, {true, 1, 7}, {true, 8, 0}, {true, 9, 0}, {true, -3, 8}, {false, 0, 8}, {false, 5, 3},
    };
    HANDLE drive = OpenDrive();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dataIn << " resid " << c.resid);
        resid_ = c.resid;
        uint8_t data[8] = {};
        // A new block in each round, because the previous token is spent.
        PassThroughBlock block = MakeBlock(c.dataIn, data, sizeof data, {0xD1, 0xFE, 0x00, 0x00, 0x00, 0x08, 0x00});
        ASSERT_TRUE(Send(drive, block)) << GetLastError();
        EXPECT_EQ(seen_.dxfer_len, 8u);
        EXPECT_EQ(block.sptd.DataTransferLength, c.transferred);
    }
    CloseHandle(drive);
}

TEST_F(ScsiPassThroughTest, DrivePathsInEitherSeparatorAndCase)
{
    for (const char* path : {"\\\\.\\K:", "//./K:", "\\\\.\\k:", "\\/.\\K:"}) {
        HANDLE drive = OpenDrive(path);
        EXPECT_NE(drive, INVALID_HANDLE_VALUE) << path;
        CloseHandle(drive);
    }
    EXPECT_EQ(OpenDrive("\\\\.\\Q:"), INVALID_HANDLE_VALUE);  // no such drive
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    size_t opens = fake_.openedPaths.size();
    // Without the colon the path is not a drive path. An unchanged count of opened paths shows no
    // open() reached the fake.
    EXPECT_EQ(OpenDrive("\\\\.\\K"), INVALID_HANDLE_VALUE);  // five characters: no drive path
    EXPECT_EQ(fake_.openedPaths.size(), opens);
}

TEST_F(ScsiPassThroughTest, MalformedRequestsAreRefusedBeforeTheDevice)
{
    HANDLE drive = OpenDrive();
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    uint8_t data[4] = {};
    struct Case {
        const char* what;
        void (*spoil)(PassThroughBlock&);
        DWORD inSize;
        DWORD outSize;
    };
    // Length must be exactly 44, so both 40 and 80 fail. Buffers of 43 are shorter than the
    // structure. CdbLength must lie in 1 to 16. DataIn 7 names no direction.
    const Case cases[] = {
        {"Length 40", [](PassThroughBlock& b) { b.sptd.Length = 40; }, 80, 80},
        {"Length 80", [](PassThroughBlock& b) { b.sptd.Length = 80; }, 80, 80},
        {"in buffer 43", [](PassThroughBlock&) {}, 43, 80},
        {"out buffer 43", [](PassThroughBlock&) {}, 80, 43},
        {"CdbLength 17", [](PassThroughBlock& b) { b.sptd.CdbLength = 17; }, 80, 80},
        {"CdbLength 0", [](PassThroughBlock& b) { b.sptd.CdbLength = 0; }, 80, 80},
        {"unknown token", [](PassThroughBlock& b) { b.sptd.DataBuffer += 1000; }, 80, 80},
        {"DataIn 7", [](PassThroughBlock& b) { b.sptd.DataIn = 7; }, 80, 80},
    };
    for (const Case& c : cases) {
        PassThroughBlock block = MakeBlock(true, data, sizeof data, {0xD1, 0xFE});
        c.spoil(block);
        // Cleared, so an interface_id still 0 after the call proves the request never reached the
        // ioctl.
        seen_ = {};
        EXPECT_FALSE(Send(drive, block, c.inSize, c.outSize)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(seen_.interface_id, 0) << c.what << " reached the device";
    }
    EXPECT_FALSE(DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, nullptr, 80, nullptr, 80, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    PassThroughBlock block = MakeBlock(true, data, sizeof data, {0xD1, 0xFE});
    // A control code other than the pass-through one fails as an unknown function, not as a bad
    // parameter.
    EXPECT_FALSE(DeviceIoControl(drive, 0x0004D004u, &block, 80, &block, 80, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(drive);
}

TEST_F(ScsiPassThroughTest, ADataBufferTokenServesOneCallOnly)
{
    HANDLE drive = OpenDrive();
    uint8_t data[4] = {};
    PassThroughBlock block = MakeBlock(true, data, sizeof data, {0xD1, 0xFE});
    // The copy carries the same token. The second send is refused although its block is otherwise
    // valid.
    PassThroughBlock again = block;
    ASSERT_TRUE(Send(drive, block));
    EXPECT_FALSE(Send(drive, again));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(drive);
}

TEST_F(ScsiPassThroughTest, TransportFailuresFailTheCall)
{
    HANDLE drive = OpenDrive();
    uint8_t data[4] = {};
    // A nonzero host status fails the call even though the ioctl itself returned 0.
    hostStatus_ = 0x01;  // the device is gone
    PassThroughBlock block = MakeBlock(true, data, sizeof data, {0xD1, 0xFE});
    EXPECT_FALSE(Send(drive, block));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(DeviceIoControl(INVALID_HANDLE_VALUE, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, 80, &block, 80, nullptr,
                                 nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(drive);
}

TEST_F(ScsiPassThroughTest, AHidDeviceTakesNoScsiCommands)
{
    fake_.fileTypes["/dev/hidraw0"] = S_IFCHR;
    HANDLE hid = OpenDrive("/dev/hidraw0");
    ASSERT_NE(hid, INVALID_HANDLE_VALUE);
    uint8_t data[4] = {};
    PassThroughBlock block = MakeBlock(true, data, sizeof data, {0xD1, 0xFE});
    // The handle is not a drive, so the pass-through is refused as an unsupported function.
    EXPECT_FALSE(Send(hid, block));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(hid);
}

}  // namespace
