/*
 * Tests for the hex text helpers: rendering bytes as hex with count and start bounds, parsing hex
 * into an integer, and parsing hex into a byte array. They also cover the 16-bit size limits,
 * which throw std::overflow_error, and the range checks, which throw std::out_of_range. Each test
 * calls the functions directly, with no shared state.
 */
#include "core/HexText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(HexByte, TwoUpperCaseDigits)
{
    // Each byte gives exactly two upper-case characters, zero-padded, so 0x05 is "05" and never
    // "5".
    EXPECT_EQ(HexByte(0x05), "05");
    EXPECT_EQ(HexByte(0xAB), "AB");
    EXPECT_EQ(HexByte(0x00), "00");
    EXPECT_EQ(HexByte(0xFF), "FF");
}

TEST(BytesToHex, CountsAndBounds)
{
    const Bytes bytes{0x01, 0xAB, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 3), "01ABFF");
    EXPECT_EQ(BytesToHex(bytes, 2), "01AB");
    EXPECT_EQ(BytesToHex(bytes, 0), "");
    // A negative count is treated like zero, not as an error.
    EXPECT_EQ(BytesToHex(bytes, -4), "");
    EXPECT_THROW(BytesToHex(bytes, 4), std::out_of_range);
    const Bytes large(40000, 0);
    // The limit is on the count, not on the array: 32,768 bytes give 65,536 characters from a
    // 40,000-element array, and one byte more throws overflow_error.
    EXPECT_EQ(BytesToHex(large, 32768).size(), 65536u);
    EXPECT_THROW(BytesToHex(large, 32769), std::overflow_error);
}

TEST(BytesToHexAt, StartIndexAndBounds)
{
    const Bytes bytes{0x10, 0x20, 0x30, 0x40};
    // The second argument is the count and the third the start: two bytes from index 1 give
    // "2030".
    EXPECT_EQ(BytesToHexAt(bytes, 2, 1), "2030");
    EXPECT_EQ(BytesToHexAt(bytes, 0, 3), "");
    EXPECT_THROW(BytesToHexAt(bytes, 2, 3), std::out_of_range);
    EXPECT_THROW(BytesToHexAt(bytes, 1, -1), std::out_of_range);
    // Count 2 plus start 32,767 is 32,769, and with only four elements overflow_error is thrown
    // rather than out_of_range, so the overflow check comes first.
    EXPECT_THROW(BytesToHexAt(bytes, 2, 32767), std::overflow_error);

    // start + count is a 16-bit value: 32,768 overflows even when the array holds every element.
    const Bytes large(32768, 0xAB);
    // Start 7 plus count 32,760 is 32,767, the largest sum allowed, so seven 0xAB bytes give
    // fourteen characters.
    EXPECT_EQ(BytesToHexAt(large, 7, 32760), "ABABABABABABAB");
    EXPECT_THROW(BytesToHexAt(large, 8, 32760), std::overflow_error);
    EXPECT_THROW(BytesToHexAt(large, 1, 32767), std::overflow_error);
}

struct IntCase {
    std::string text;
    int32_t value;
};

TEST(HexToInt, DigitTable)
{
    // Parsing ignores case and leading zeros and skips any character that is not a hex digit,
    // including a multibyte character and a minus sign. For example "2F1" is 2*256 + 15*16 + 1 =
    // 753, and seven digits are the most accepted.
    const IntCase cases[] = {{"ff", 255}, {"FF", 255},  {"0FF", 255},           {"G1", 1},
                             {"", 0},     {"2F1", 753}, {"7FFFFFF", 0x7FFFFFF}, {"年1", 1},
                             {"-1", 1},   {"zz", 0}};
    for (const IntCase& c : cases)
        EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
}

TEST(HexToInt, EightCharactersOverflow)
{
    // The limit is on length, not on value: eight zeros throw just as nine Fs do.
    EXPECT_THROW(HexToInt("00000000"), std::overflow_error);
    EXPECT_THROW(HexToInt("FFFFFFFFF"), std::overflow_error);
}

struct BytesCase {
    std::string text;
    int32_t n;
    Bytes elements;  // all n + 1 elements
};

TEST(HexToBytes, HalfToEvenCountAndElements)
{
    // The count is the text length halved and rounded half to even: 3 characters give 1.5, rounded
    // to 2; 5 give 2.5, rounded to 2; 7 give 3.5, rounded to 4. The array becomes count + 1
    // elements, filled pair by pair, with a lone last character as its own byte and zeros after; a
    // pair of non-digits gives 0x00.
    const BytesCase cases[] = {
        {"", 0, {0x00}},
        {"A", 0, {0x0A}},
        {"0a1B", 2, {0x0A, 0x1B, 0x00}},
        {"ABC", 2, {0xAB, 0x0C, 0x00}},
        {"ABCDE", 2, {0xAB, 0xCD, 0x0E}},
        {"ABCDEF1", 4, {0xAB, 0xCD, 0xEF, 0x01, 0x00}},
        {"ABCDEF123", 4, {0xAB, 0xCD, 0xEF, 0x12, 0x03}},
        {"zz12", 2, {0x00, 0x12, 0x00}},
        {"1503110A1E2D0001", 8, {0x15, 0x03, 0x11, 0x0A, 0x1E, 0x2D, 0x00, 0x01, 0x00}},
    };
    for (const BytesCase& c : cases) {
        // The twelve 0x55 elements show that both the old contents and the old length are
        // replaced.
        Bytes bytes{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
        EXPECT_EQ(HexToBytes(c.text, bytes), c.n) << c.text;
        EXPECT_EQ(bytes, c.elements) << c.text;
    }
}

TEST(HexToBytes, TextOf32767CharactersOverflows)
{
    Bytes bytes;
    // 32,766 characters give 16,383, and one character more throws.
    EXPECT_EQ(HexToBytes(std::string(32766, 'A'), bytes), 16383);
    EXPECT_THROW(HexToBytes(std::string(32767, 'A'), bytes), std::overflow_error);
}

TEST(CharacterCount, CountsTheCharactersTheReadersSplit)
{
    EXPECT_EQ(CharacterCount(""), 0);
    EXPECT_EQ(CharacterCount("A\xE6\xB5\x8B"), 2);
    // Continuation bytes at the start are one character of the readers: the count agrees.
    EXPECT_EQ(CharacterCount("\x80\x05"), 2);
    Bytes bytes;
    // The count halves characters, not bytes: the two characters of three bytes give 1.
    EXPECT_EQ(HexToBytes("\x80\x05", bytes), 1);
}

TEST(HexToBytesAt, WritesIntoTheGivenArray)
{
    Bytes bytes(10, 0xEE);
    // Pairs are written from index 1 into the array as given, with no resizing; the ends keep 0xEE
    // and the call returns 0.
    EXPECT_EQ(HexToBytesAt("0102030405060708", bytes, 1), 0);
    EXPECT_EQ(bytes, (Bytes{0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE}));

    Bytes shortArray(4, 0);
    // With four elements and start 1, pairs land at indexes 1, 2 and 3, and the fourth pair has no
    // element, so out_of_range follows three writes.
    EXPECT_THROW(HexToBytesAt("0102030405", shortArray, 1), std::out_of_range);
    EXPECT_EQ(shortArray, (Bytes{0, 1, 2, 3}));  // elements written before the error keep their values
    EXPECT_THROW(HexToBytesAt("01", shortArray, -1), std::out_of_range);
}

}  // namespace
}  // namespace keylib
