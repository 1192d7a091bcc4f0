#include "ScsiBlock.h"

#include <keyclient/Lumo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace keyclient {
namespace {

std::vector<uint8_t> BytesOf(const ScsiPassThroughBlock& block)
{
    std::vector<uint8_t> bytes(sizeof block);
    std::memcpy(bytes.data(), &block, sizeof block);
    return bytes;
}

// The block as it must lie in memory: Length 44, status 0, path 0, target 1, lun 0,
// CDB length 16, sense length 24, direction, 3 pad bytes, transfer length, time-out
// 100, data buffer token, sense offset 48, the CDB, 4 filler bytes, 32 sense bytes.
std::vector<uint8_t> ExpectedBlock(uint8_t dataIn, uint32_t length, uint32_t token, std::vector<uint8_t> cdb)
{
    std::vector<uint8_t> bytes(80, 0);
    bytes[0] = 44;
    bytes[3] = 0;  // PathId
    bytes[4] = 1;  // TargetId
    bytes[6] = 16;
    bytes[7] = 24;
    bytes[8] = dataIn;
    std::memcpy(&bytes[12], &length, 4);
    bytes[16] = 100;
    std::memcpy(&bytes[20], &token, 4);
    bytes[24] = 48;
    cdb.resize(16, 0);
    std::memcpy(&bytes[28], cdb.data(), 16);
    return bytes;
}

TEST(ScsiBlock, WritePhaseCarriesTheLengthLowByteFirst)
{
    EXPECT_EQ(BytesOf(MakeScsiWriteBlock(18, 0x11223344)), ExpectedBlock(0, 18, 0x11223344, {0xDD, 0xFE, 0x00, 18, 0}));
    EXPECT_EQ(BytesOf(MakeScsiWriteBlock(0x0186, 7)), ExpectedBlock(0, 0x0186, 7, {0xDD, 0xFE, 0x00, 0x86, 0x01}));
}

TEST(ScsiBlock, ReadPhaseCarriesTheAnswerLengthLowByteFirst)
{
    EXPECT_EQ(BytesOf(MakeScsiReadBlock(52, 9)), ExpectedBlock(1, 52, 9, {0xD1, 0xFE, 0x00, 0x00, 0x00, 52, 0}));
    EXPECT_EQ(BytesOf(MakeScsiReadBlock(0x0102, 9)),
              ExpectedBlock(1, 0x0102, 9, {0xD1, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x01}));
}

TEST(DrivePath, IsSixCharactersWithColonSixth)
{
    struct Case {
        const char* text;
        bool drive;
    };
    const Case cases[] = {
        {"\\\\.\\E:", true},     {"\\\\.\\E", false}, {"\\\\.\\E:\\x", true}, {"", false},
        {"/tmp/k/hid-0", false}, {"ABCDE:", true},    {"ABCD:", false},
    };
    for (const Case& c : cases) {
        KeyPathBuffer path{};
        std::strncpy(path, c.text, sizeof path - 1);
        EXPECT_EQ(IsDrivePath(path), c.drive) << c.text;
    }
    KeyPathBuffer full;
    std::memset(full, 'A', sizeof full);  // no NUL at all: read only within the buffer
    full[5] = ':';
    EXPECT_TRUE(IsDrivePath(full));
}

}  // namespace
}  // namespace keyclient
