/*
 * Checks GetPrivateProfileStringA against an INI file written anew for each test: finding a key in
 * a section, trimming and unquoting values, defaults, cutting to the buffer, and listing keys and
 * sections. It also checks that a FIFO or an endless device gives the default at once. The text
 * starts with a UTF-8 byte order mark and mixes CRLF and LF lines, so the reader must take both.
 */
#include "EndsWithin.h"
#include "TempFolder.h"

#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

// "[ auth ]" is a second section whose name matches "Auth" without case; its VerCode must never be
// returned, because the first section counts.
const char* const kSettings = "\xEF\xBB\xBF; settings of the remote update\r\n"
                              "[Auth]\r\n"
                              "  VerCode =  1234ABCD  \r\n"
                              "BinFile=\"C:\\keys\\app.bin\"\r\n"
                              "Quoted = 'single'\r\n"
                              "Lonely = \"unbalanced\r\n"
                              "Empty =\r\n"
                              "Spaces =   inner  spaces   \r\n"
                              "; VerCode = commented out\r\n"
                              "[ auth ]\r\n"
                              "VerCode = second section of the same name\r\n"
                              "[Other]\n"
                              "Key=Value=WithEquals\n"
                              "VerCode=other\n";

class ProfileStringTest : public ::testing::Test {
protected:
    // Written in binary so the CRLF line ends reach the file unchanged.
    void SetUp() override { std::ofstream(path_, std::ios::binary) << kSettings; }

    std::string Get(const char* section, const char* key, const char* fallback = "fallback", DWORD size = 256)
    {
        // The buffer is filled with 0x7F so a missing NUL is caught; the checks want the length
        // below size and a NUL at buffer[length].
        std::string buffer(size, '\x7F');
        DWORD length = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, path_.c_str());
        EXPECT_LT(length, size);
        EXPECT_EQ(buffer[length], '\0');
        return buffer.substr(0, length);
    }

    TempFolder folder_;
    std::string path_ = folder_ / "Setting.ini";
};

TEST_F(ProfileStringTest, FollowsTheIniRules)
{
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Auth", "VerCode", "1234ABCD"},           // trimmed on both sides
        {"AUTH", "vercode", "1234ABCD"},           // names compare without case; the first section counts
        {"Auth", "BinFile", "C:\\keys\\app.bin"},  // a pair of quotes goes
        {"Auth", "Quoted", "single"},
        {"Auth", "Lonely", "\"unbalanced"},  // a single quote stays
        {"Auth", "Empty", ""},               // present but empty: not the default
        {"Auth", "Spaces", "inner  spaces"},
        {"Other", "Key", "Value=WithEquals"},  // the first '=' splits
        {"Other", "VerCode", "other"},         // LF-only lines
        {"Auth", "Missing", "fallback"},
        {"Missing", "VerCode", "fallback"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileStringTest, DefaultsLoseTrailingSpacesAndNullIsEmpty)
{
    // The default loses its trailing spaces but keeps its leading ones.
    EXPECT_EQ(Get("Auth", "Missing", "  dflt  "), "  dflt");
    EXPECT_EQ(Get("Auth", "Missing", nullptr), "");
}

TEST_F(ProfileStringTest, MissingFileGivesTheDefault)
{
    char buffer[32];
    std::string missing = folder_ / "none.ini";
    // Returns 4, the length of the default, and sets ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetPrivateProfileStringA("Auth", "VerCode", "dflt", buffer, sizeof buffer, missing.c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A settings file that is a FIFO, or a link to an endless device, gives the default at
// once: nothing waits for a writer, nothing is read past the size a profile may have.
TEST_F(ProfileStringTest, SpecialFilesGiveTheDefaultAtOnce)
{
    const std::string fifo = folder_ / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string endless = folder_ / "endless.ini";
    // /dev/zero never reaches an end, so a reader that read until end of file would never return.
    std::filesystem::create_symlink("/dev/zero", endless);
    for (const std::string& path : {fifo, endless}) {
        std::string value;
        EXPECT_TRUE(EndsWithin(std::chrono::milliseconds(2000), fifo, [&] {
            char buffer[32] = {};
            const DWORD length =
                GetPrivateProfileStringA("Auth", "VerCode", "fallback", buffer, sizeof buffer, path.c_str());
            value.assign(buffer, length);
        })) << path;
        EXPECT_EQ(value, "fallback") << path;
    }
}

TEST_F(ProfileStringTest, PathsWithBackslashesWork)
{
    char buffer[32];
    std::string windowsPath = WindowsStyle(path_);
    // The backslash form of the path still finds the file; 8 is the length of "1234ABCD".
    EXPECT_EQ(GetPrivateProfileStringA("Auth", "VerCode", "", buffer, sizeof buffer, windowsPath.c_str()), 8u);
    EXPECT_STREQ(buffer, "1234ABCD");
}

TEST_F(ProfileStringTest, CutsToTheBuffer)
{
    // Size 5 holds 4 characters and the NUL, 9 fits all 8 characters, 1 holds only the NUL, and a
    // default is cut in the same way.
    EXPECT_EQ(Get("Auth", "VerCode", "", 5), "1234");
    EXPECT_EQ(Get("Auth", "VerCode", "", 9), "1234ABCD");
    EXPECT_EQ(Get("Auth", "VerCode", "", 1), "");
    EXPECT_EQ(Get("Auth", "Missing", "longdefault", 4), "lon");
    char untouched = 'x';
    // With size 0 nothing is written and 0 comes back.
    EXPECT_EQ(GetPrivateProfileStringA("Auth", "VerCode", "", &untouched, 0, path_.c_str()), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(ProfileStringTest, NullKeyListsTheKeysAndNullSectionTheSections)
{
    char buffer[256];
    // Only the first "Auth" section's keys are listed, without the commented-out line, each ending
    // in NUL, with one more NUL closing the list; the length leaves out that last NUL, hence
    // length + 1, which is 44 bytes.
    DWORD length = GetPrivateProfileStringA("auth", nullptr, "", buffer, sizeof buffer, path_.c_str());
    EXPECT_EQ(std::string(buffer, length + 1), std::string("VerCode\0BinFile\0Quoted\0Lonely\0Empty\0Spaces\0\0", 44));

    length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path_.c_str());
    // Section names are listed as written and trimmed, so both "Auth" and "auth" appear.
    EXPECT_EQ(std::string(buffer, length + 1), std::string("Auth\0auth\0Other\0\0", 17));

    // Traced: "Auth" and its NUL take 5 bytes, "a" fits before the two closing NULs, and the
    // result is 6, two less than the size.
    length = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 8, path_.c_str());  // cut, two NULs kept
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(buffer, 8), std::string("Auth\0a\0\0", 8));
}

}  // namespace
