/*
 * Pins the byte-array helpers: how TextToPaddedBytes counts and pads a text, and what PutBlock,
 * GetBlock, Lumo::memset and StringFromBuffer do at and past the bounds of their arrays, including
 * what they have already written when they throw.
 */
#include "src/ByteBlocks.h"
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(TextToPaddedBytes, PadsToEightAndEndsWithNul)
{
    Bytes bytes;
    // The count is the text's ANSI bytes plus a NUL, at least 8, and the array is one element
    // longer. An empty text gives 8 and nine zeros; eight letters give 9 and ten elements.
    EXPECT_EQ(TextToPaddedBytes("", bytes), 8);
    EXPECT_EQ(bytes, Bytes(9, 0));

    EXPECT_EQ(TextToPaddedBytes("abcdefgh", bytes), 9);
    EXPECT_EQ(bytes, (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0}));

    EXPECT_EQ(TextToPaddedBytes(std::string("ab\0cd", 5), bytes), 8);  // ends at the embedded NUL
    EXPECT_EQ(bytes, (Bytes{'a', 'b', 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TextToPaddedBytes, CountsAnsiBytes)
{
    Bytes bytes;
    EXPECT_EQ(TextToPaddedBytes("序号：", bytes), 8);  // six GBK bytes and the NUL
    EXPECT_EQ(bytes, (Bytes{0xD0, 0xF2, 0xBA, 0xC5, 0xA3, 0xBA, 0, 0, 0}));
    EXPECT_EQ(TextToPaddedBytes("加载动态库时", bytes), 13);
}

TEST(Blocks, PutAndGetWithinBounds)
{
    const Bytes block{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes big(17, 0);
    PutBlock(big, block, 8);
    EXPECT_EQ(big, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    Bytes out(8, 0);
    GetBlock(out, big, 8);
    EXPECT_EQ(out, block);

    Bytes tooShort(12, 0);
    EXPECT_THROW(PutBlock(tooShort, block, 8), std::out_of_range);
    // PutBlock at 8 into 12 elements writes elements 8 to 11 before it throws.
    EXPECT_EQ(tooShort, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    // An offset of 10 would read elements 10 to 17 of an array of 17.
    EXPECT_THROW(GetBlock(out, big, 10), std::out_of_range);
    EXPECT_THROW(GetBlock(out, big, -1), std::out_of_range);
}

TEST(LumoMemset, SetsTheRangeOnly)
{
    Lumo lumo;
    Bytes bytes(7, 0);
    lumo.memset(bytes, 2, 0xFF, 3);
    EXPECT_EQ(bytes, (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0, 0}));
    // A size of 0 or less writes nothing.
    lumo.memset(bytes, 0, 0x11, 0);
    lumo.memset(bytes, 0, 0x11, -5);
    EXPECT_EQ(bytes, (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0, 0}));
    // A size of 4 from position 5 passes the end of 7 elements; elements 5 and 6 are written
    // before the throw.
    EXPECT_THROW(lumo.memset(bytes, 5, 0x22, 4), std::out_of_range);
    EXPECT_EQ(bytes, (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0x22, 0x22}));
    EXPECT_THROW(lumo.memset(bytes, -1, 0x22, 1), std::out_of_range);
    EXPECT_THROW(lumo.memset(bytes, 32767, 0x22, 2), std::overflow_error);

    // pos + size is a 16-bit value: 32,768 overflows before anything is written.
    Bytes large(32768, 0);
    // 32760 + 7 is 32767, which fits: elements 32760 to 32766 are set and element 32767 stays 0.
    lumo.memset(large, 32760, 0x33, 7);
    EXPECT_EQ(large[32766], 0x33);
    EXPECT_THROW(lumo.memset(large, 32760, 0x44, 8), std::overflow_error);
    EXPECT_EQ(large[32760], 0x33);
    EXPECT_EQ(large[32767], 0x00);
}

TEST(LumoStringFromBuffer, CutsAtTheFirstNul)
{
    const Lumo lumo;
    EXPECT_EQ(lumo.StringFromBuffer("no nul"), "no nul");
    EXPECT_EQ(lumo.StringFromBuffer(std::string("\0abc", 4)), "");
    EXPECT_EQ(lumo.StringFromBuffer(std::string("序号\0rest", 10)), "序号");
}

}  // namespace
}  // namespace keylib
