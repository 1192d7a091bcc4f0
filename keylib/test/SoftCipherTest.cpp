// The software TEA cipher: published test vectors in the library's byte layout,
// the key text's reading, the array bounds, and the encrypted text of strings.
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

// A word's four bytes, least significant first, as the library lays words out.
std::vector<uint8_t> LittleEndian(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int j = 0; j < 4; ++j)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * j)));
    return bytes;
}

// Two upper-case hex digits per byte, e.g. {0x0A, 0xFF} gives "0AFF", the form of key text Encode
// and Decode read.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

// One vector: four key words, two plaintext words and the two expected cipher words.
struct Vector {
    uint32_t k0, k1, k2, k3;
    uint32_t v0, v1;
    uint32_t c0, c1;
};

// The published TEA test vectors, as words.
const Vector kVectors[] = {
    {0, 0, 0, 0, 0x00000000, 0x00000000, 0x41EA3A0A, 0x94BAA940},
    {0, 0, 0, 0, 0x01020304, 0x05060708, 0x6A2F9CF3, 0xFCCF3C55},
    {0x01234567, 0x12345678, 0x23456789, 0x3456789A, 0x00000000, 0x00000000, 0x34E943B0, 0x900F5DCB},
    {0x01234567, 0x12345678, 0x23456789, 0x3456789A, 0x01020304, 0x05060708, 0x773DC179, 0x878A81C0},
};

TEST(SoftCipher, PublishedVectorsInTheLittleEndianLayout)
{
    Lumo lumo;
    for (const Vector& v : kVectors) {
        std::vector<uint8_t> keyBuf = LittleEndian({v.k0, v.k1, v.k2, v.k3});
        // The key text is the key bytes in hex, so each word's least significant byte comes first
        // in its eight digits.
        const std::string key = Hex(keyBuf);
        std::vector<uint8_t> plain = LittleEndian({v.v0, v.v1});
        const std::vector<uint8_t> cipher = LittleEndian({v.c0, v.c1});
        // The 0xEE fill shows all 8 output bytes were written.
        std::vector<uint8_t> out(8, 0xEE);
        // Encode returns an empty string when it encrypts; EncBySoft below takes the key as 16
        // bytes instead of text.
        EXPECT_EQ(lumo.Encode(plain, out, key), "");
        EXPECT_EQ(out, cipher) << key;
        std::vector<uint8_t> soft(8);
        lumo.EncBySoft(plain, soft, keyBuf);
        EXPECT_EQ(soft, cipher) << key;
        std::vector<uint8_t> back(8);
        std::vector<uint8_t> encrypted = cipher;
        EXPECT_EQ(lumo.Decode(encrypted, back, key), "");
        EXPECT_EQ(back, plain) << key;
        // In place: the block is read whole before the output is written.
        std::vector<uint8_t> inPlace = plain;
        lumo.Encode(inPlace, inPlace, key);
        EXPECT_EQ(inPlace, cipher);
    }
}

TEST(SoftCipher, EncodeDecodeRestoresEveryBlock)
{
    Lumo lumo;
    // The short texts "1" and "" are included, and must still encrypt and restore.
    const std::string keys[] = {"00112233445566778899AABBCCDDEEFF", "ffffffffffffffffffffffffffffffff", "1", ""};
    for (const std::string& key : keys)
        for (uint32_t seed : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x9E3779B9u}) {
            // Two words per block, the second derived from the seed, e.g. seed 0 gives 0 and
            // 0xFFFFFFFD.
            std::vector<uint8_t> block = LittleEndian({seed, ~seed * 3u});
            std::vector<uint8_t> cipher(8);
            std::vector<uint8_t> back(8);
            lumo.Encode(block, cipher, key);
            // Encryption must change each block.
            EXPECT_NE(cipher, block);
            lumo.Decode(cipher, back, key);
            EXPECT_EQ(back, block) << key << " " << seed;
        }
}

TEST(SoftCipher, KeyTextsReadAsTheirFirst32Digits)
{
    const std::string full = "0123456789abcdef0F1E2D3C4B5A6978";
    struct Case {
        const char* name;
        std::string key;
        std::string sameAs;
    };
    // Each key must encrypt as its sameAs does: 16 digits act as if padded with zeros, letter case
    // is ignored, characters past the 32nd are ignored at 33 and 34 characters, and a non-hex
    // character counts as the digit 0.
    const Case cases[] = {
        {"16 digits leave k2, k3 zero", full.substr(0, 16), full.substr(0, 16) + std::string(16, '0')},
        {"lower case", "0123456789ABCDEF0f1e2d3c4b5a6978", full},
        {"33 characters", full + "7", full},
        {"34 characters", full + "7Z", full},
        {"a non-digit counts 0", "0123456789abcdef0F1E2D3C4B5A69x8", "0123456789abcdef0F1E2D3C4B5A6908"},
    };
    Lumo lumo;
    for (const Case& c : cases) {
        std::vector<uint8_t> block = {1, 0, 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> got(8);
        std::vector<uint8_t> expected(8);
        lumo.Encode(block, got, c.key);
        lumo.Encode(block, expected, c.sameAs);
        EXPECT_EQ(got, expected) << c.name;
    }
    std::vector<uint8_t> block(8, 0);
    std::vector<uint8_t> a(8);
    std::vector<uint8_t> b(8);
    lumo.Encode(block, a, full);
    lumo.Encode(block, b, full.substr(0, 31));
    EXPECT_NE(a, b);  // every digit counts
}

TEST(SoftCipher, OutOfRangeArgumentsStopBeforeOrWhileWriting)
{
    Lumo lumo;
    // A 35-character key text is refused, unlike the 33- and 34-character ones.
    const std::string key35(35, 'A');
    std::vector<uint8_t> block(8, 1);
    std::vector<uint8_t> out(8, 0xEE);
    // The key text, a short block and short key bytes are all checked before the output is
    // written.
    EXPECT_THROW(lumo.Encode(block, out, key35), std::out_of_range);
    EXPECT_THROW(lumo.Decode(block, out, key35), std::out_of_range);
    std::vector<uint8_t> shortBlock(7, 1);
    EXPECT_THROW(lumo.Encode(shortBlock, out, "00"), std::out_of_range);
    std::vector<uint8_t> shortKey(15, 1);
    EXPECT_THROW(lumo.EncBySoft(block, out, shortKey), std::out_of_range);
    EXPECT_THROW(lumo.EncBySoft(shortBlock, out, block), std::out_of_range);
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0xEE));  // none of these wrote a byte

    std::vector<uint8_t> full(8);
    lumo.Encode(block, full, "00");
    // With a 5-byte output the throw comes after its 5 bytes are written, and they match the full
    // encryption's first 5.
    std::vector<uint8_t> shortOut(5, 0xEE);
    EXPECT_THROW(lumo.Encode(block, shortOut, "00"), std::out_of_range);
    EXPECT_EQ(shortOut, std::vector<uint8_t>(full.begin(), full.begin() + 5));
}

TEST(SoftCipher, StrEncFramesTheTextAndStrDecRestoresIt)
{
    const std::string key = "000102030405060708090A0B0C0D0E0F";
    Lumo lumo;
    // The empty text encrypts as one 8-byte block of zeros, giving 16 digits.
    const std::string empty = lumo.StrEnc("", key);
    EXPECT_EQ(empty.size(), 16u);
    std::vector<uint8_t> zeros(8, 0);
    std::vector<uint8_t> block(8);
    lumo.Encode(zeros, block, key);
    EXPECT_EQ(empty, Hex(block));
    EXPECT_EQ(lumo.StrDec(empty, key), "");

    // Nine bytes plus the NUL: the first 8 form one encrypted block of 16 digits, and the ninth
    // byte and the NUL follow as 4 clear digits.
    const std::string nine = lumo.StrEnc("ABCDEFGHI", key);
    ASSERT_EQ(nine.size(), 20u);
    EXPECT_EQ(nine.substr(16), "4900");  // the ninth byte and the NUL stay in clear
    EXPECT_EQ(lumo.StrDec(nine, key), "ABCDEFGHI");

    // A double-byte text, a 15-byte text whose NUL completes two blocks, and a text with an
    // embedded NUL that decrypts only up to that NUL.
    for (const std::string& text : {std::string("密钥文本"), std::string("exactly15 bytes"), std::string("a\0b", 3)}) {
        const std::string hex = lumo.StrEnc(text, key);
        EXPECT_EQ(lumo.StrDec(hex, key), text.substr(0, text.find('\0'))) << text;
        // Changing the key's first byte must not restore the text.
        EXPECT_NE(lumo.StrDec(hex, "FF" + key.substr(2)), text) << text;
    }
    EXPECT_THROW(lumo.StrEnc("x", std::string(35, '0')), std::out_of_range);
}

TEST(SoftCipher, StrDecOfShortTextsNeverReadsTheKey)
{
    const std::string key35(35, 'F');
    Lumo lumo;
    // Fewer than 15 digits give fewer than 8 bytes: nothing to decrypt, bytes as text.
    EXPECT_EQ(lumo.StrDec("", key35), "");
    // Under 8 bytes no block is decrypted, so the 35-character key is never checked and the bytes
    // come back as text up to the first zero byte, as the third case's two characters show.
    EXPECT_EQ(lumo.StrDec("414243", key35), "ABC");
    EXPECT_EQ(lumo.StrDec("41420043444546", key35), "AB");
    // 15 digits give 8 bytes: one block, and the key is read.
    EXPECT_THROW(lumo.StrDec("414243444546474", key35), std::out_of_range);
}

}  // namespace
}  // namespace keylib
