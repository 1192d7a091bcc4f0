/*
 * MakeKeyPath packs a device path into a field of exactly 260 characters: the path, a NUL, then
 * spaces to fill. The length counts UTF-8 characters rather than bytes. DevicePathOf takes the
 * path back out of such a field. The tests cover an ASCII path, a Chinese one, an empty one and
 * one too long to fit, which must be cut between whole characters.
 */
#include "core/KeyPath.h"

#include <gtest/gtest.h>

#include <string>

namespace keylib {
namespace {

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), which is the number of
// characters in valid UTF-8.
size_t Characters(const std::string& text)
{
    size_t count = 0;
    for (char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u ? 1 : 0;
    return count;
}

TEST(KeyPath, PathNulAndSpacesMakeExactly260Characters)
{
    const std::string ascii = "/dev/hidraw3";
    const std::string keyPath = MakeKeyPath(ascii);
    EXPECT_EQ(keyPath.size(), 260u);
    EXPECT_EQ(DevicePathOf(keyPath), ascii);

    // A folder name in Chinese: 260 characters, not 260 bytes, and the path whole.
    const std::string chinese = "/tmp/密钥测试/hid-0";
    const std::string chineseKeyPath = MakeKeyPath(chinese);
    EXPECT_EQ(Characters(chineseKeyPath), 260u);
    EXPECT_EQ(DevicePathOf(chineseKeyPath), chinese);
    // After the path and its NUL, the field holds nothing but spaces.
    EXPECT_EQ(chineseKeyPath.find_first_not_of(' ', chinese.size() + 1), std::string::npos);

    // An empty path still fills the field: a NUL and 259 spaces.
    EXPECT_EQ(MakeKeyPath(""), std::string(1, '\0') + std::string(259, ' '));
}

TEST(KeyPath, LongPathIsCutAtWholeCharacters)
{
    std::string longPath;
    for (int i = 0; i < 200; ++i)
        longPath += "键";
    // The input is 400 three-byte characters. Cutting it at 255 characters (765 bytes) leaves room
    // for the NUL and four spaces, making 260 characters.
    const std::string keyPath = MakeKeyPath(longPath + longPath);
    EXPECT_EQ(Characters(keyPath), 260u);
    EXPECT_EQ(Characters(std::string(DevicePathOf(keyPath))), 255u);
    EXPECT_EQ(DevicePathOf(keyPath).size(), 255u * 3);
}

}  // namespace
}  // namespace keylib
