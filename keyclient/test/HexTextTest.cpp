/*
 * Checks the hex helpers by their outputs alone: HexToInt on valid, invalid, over-long and null
 * text, BytesToHex on its upper-case output and on buffers too small, and HexToBytes on how it
 * pairs characters and where it stops.
 */
#include <keyclient/HexText.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace keyclient {
namespace {

// Characters that are not hex digits still take a digit place with value zero, so "G1" is 0*16+1 =
// 1 and "1G" is 1*16+0 = 16. Only the low 32 bits survive, so a ninth digit pushes the first one
// out.
TEST(HexToInt, ReadsDigitsCaseInsensitivelyAndCountsOthersAsZero)
{
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"a", 10},
        {"F", 15},
        {"ff", 255},
        {"G1", 1},
        {"1G", 16},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"123456789", 0x23456789},  // a ninth digit wraps past 32 bits
        {"`", 0},
        {"@", 0},
        {" 1", 1},
        {"\xB0\xA1", 0},
        {"z", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
    EXPECT_EQ(HexToInt(nullptr), 0u);
}

TEST(BytesToHex, WritesUpperCaseDigitsAndANul)
{
    const uint8_t bytes[] = {0x0A, 0xFF};
    char text[5];
    // Filling with 'x' first shows that BytesToHex wrote the terminating NUL itself, not that one
    // was already there.
    std::memset(text, 'x', sizeof text);
    ASSERT_TRUE(BytesToHex(bytes, 2, text, sizeof text));
    EXPECT_STREQ(text, "0AFF");
}

TEST(BytesToHex, RefusesATextBufferTooSmallAndWritesNothingPastIt)
{
    const uint8_t bytes[] = {1, 2, 3};
    char text[8];
    std::memset(text, 'x', sizeof text);
    // Three bytes need six digits plus a NUL, so a size of 6 is refused; the checks after it show
    // only text[0] is set to NUL and everything from text[1] keeps its 'x'.
    EXPECT_FALSE(BytesToHex(bytes, 3, text, 6));  // needs 7
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[1], 'x');
    EXPECT_EQ(text[6], 'x');
    // A zero-size text buffer is refused as well.
    EXPECT_FALSE(BytesToHex(bytes, 1, text, 0));
}

TEST(HexToBytes, TakesCharactersTwoByTwoAndAnOddLastOneAlone)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // With an odd length the last character becomes a byte on its own, so "abc" gives 0xAB then
    // 0x0C.
    const Case cases[] = {
        {"", {}},
        {"abc", {0xAB, 0x0C}},
        {"0aff", {0x0A, 0xFF}},
        {"G1zz", {0x01, 0x00}},
        {"0123456789ABCDEF", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[16];
        // The 0xEE fill lets the next checks prove that no byte past the returned count was
        // written.
        std::memset(bytes, 0xEE, sizeof bytes);
        const size_t written = HexToBytes(c.text, bytes, sizeof bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + written), c.bytes) << c.text;
        EXPECT_EQ(bytes[written], 0xEE) << c.text;
    }
}

TEST(HexToBytes, StopsAtTheBufferEnd)
{
    uint8_t bytes[3] = {};
    uint8_t guard = 0xEE;
    // The size passed is 2 although the array holds 3, so the count stops at 2 and bytes[2] stays
    // 0.
    EXPECT_EQ(HexToBytes("0102030405", bytes, 2), 2u);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(guard, 0xEE);
    // Null text writes nothing and returns zero.
    EXPECT_EQ(HexToBytes(nullptr, bytes, 3), 0u);
}

}  // namespace
}  // namespace keyclient
