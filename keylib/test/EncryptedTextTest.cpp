/*
 * Checks EncodeEncryptedText, which turns text and its trailing NUL into hex digits, passing each
 * whole 8-byte block through a given transform and leaving the tail in clear. It also checks
 * DecodeEncryptedText, which reverses this with an inverse transform. XorTransform counts its
 * calls and changes every byte visibly, and XorInverse undoes it. Other cases use a transform that
 * fails partway and hex inputs too short to hold a block.
 */
#include "src/EncryptedText.h"

#include "core/HexText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keylib {
namespace {

// A transform that visibly changes every byte and counts its calls.
struct XorTransform {
    // Points to the caller's counter, so the copy passed by value still reports its calls.
    int* calls;
    ResultCode operator()(std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output) const
    {
        ++*calls;
        for (size_t i = 0; i < 8; ++i)
            output[i] = static_cast<uint8_t>(source[i] ^ (0xA0 + i));
        return result::Success;
    }
};

void XorInverse(std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output)
{
    for (size_t i = 0; i < 8; ++i)
        output[i] = static_cast<uint8_t>(source[i] ^ (0xA0 + i));
}

struct FrameCase {
    size_t ansiBytes;
    size_t hexDigits;
    int blocks;
};

TEST(EncryptedText, FrameSizesAndBlocks)
{
    // The frame is the text plus a NUL, with at least 8 bytes. Nine bytes give 10 bytes, which is
    // 20 digits and one block. Sixteen bytes give 17, which is 34 digits and two blocks; the
    // partial block is never transformed.
    const FrameCase cases[] = {{0, 16, 1}, {7, 16, 1}, {8, 18, 1}, {9, 20, 1}, {15, 32, 2}, {16, 34, 2}};
    for (const FrameCase& c : cases) {
        int calls = 0;
        std::string hex;
        const std::string text(c.ansiBytes, 'x');
        EXPECT_EQ(EncodeEncryptedText(text, XorTransform{&calls}, hex), result::Success);
        EXPECT_EQ(hex.size(), c.hexDigits) << c.ansiBytes;
        EXPECT_EQ(calls, c.blocks) << c.ansiBytes;
        EXPECT_EQ(DecodeEncryptedText(hex, XorInverse), text) << c.ansiBytes;
    }
}

TEST(EncryptedText, TailAfterTheLastBlockStaysInClear)
{
    int calls = 0;
    std::string hex;
    EncodeEncryptedText("abcdefghi", XorTransform{&calls}, hex);
    ASSERT_EQ(hex.size(), 20u);
    EXPECT_EQ(hex.substr(16), "6900");  // the ninth byte and the NUL
    EXPECT_EQ(hex.substr(0, 2), "C1");  // 'a' ^ 0xA0
}

TEST(EncryptedText, ChineseTextRoundTripsThroughGbk)
{
    int calls = 0;
    std::string hex;
    const std::string text = "加载SetupApi动态库时错误。";
    EncodeEncryptedText(text, XorTransform{&calls}, hex);
    EXPECT_EQ(hex.size(), 2u * 27u);  // 26 GBK bytes and the NUL
    EXPECT_EQ(DecodeEncryptedText(hex, XorInverse), text);
}

TEST(EncryptedText, FailingTransformStopsTheWalk)
{
    int calls = 0;
    std::string hex;
    const auto failSecond = [&](std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output) -> ResultCode {
        if (++calls == 2) {
            output[0] = 0x99;
            return -20;
        }
        for (size_t i = 0; i < 8; ++i)
            output[i] = static_cast<uint8_t>(~source[i]);
        return result::Success;
    };
    // The failing status -20 is returned at once. Twenty 'a' characters plus the NUL make 21
    // bytes, or 42 digits. The first block becomes ~0x61 = 0x9E in each byte, and the transform is
    // not called a third time.
    EXPECT_EQ(EncodeEncryptedText(std::string(20, 'a'), failSecond, hex), -20);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(hex.size(), 42u);
    EXPECT_EQ(hex.substr(0, 16), "9E9E9E9E9E9E9E9E");   // first block transformed
    EXPECT_EQ(hex.substr(16, 16), "9961616161616161");  // the failing block as the transform left it
    EXPECT_EQ(hex.substr(32), "6161616100");            // the rest as in the source
}

TEST(EncryptedText, DecodingWithoutNulKeepsAllBytes)
{
    const auto identity = [](std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output) {
        std::copy(source.begin(), source.end(), output.begin());
    };
    EXPECT_EQ(DecodeEncryptedText("4142434445464748", identity), "ABCDEFGH");
}

TEST(EncryptedText, FewerThan15DigitsTransformNothing)
{
    int calls = 0;
    const auto counting = [&](std::span<const uint8_t, 8>, std::span<uint8_t, 8>) { ++calls; };
    // Without a whole 8-byte block the transform never runs and the decoded bytes come back as
    // they are.
    EXPECT_EQ(DecodeEncryptedText("41424344454647", counting), "ABCDEFG");  // n = 7
    EXPECT_EQ(DecodeEncryptedText("4142434445464", counting), "ABCDEF");    // n = 6, last digit outside
    EXPECT_EQ(calls, 0);
    DecodeEncryptedText("414243444546474", counting);  // 15 digits: n = 8, one block
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace keylib
