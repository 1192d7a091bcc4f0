// The update program's two settings and where they are kept.
#include <update/UpdateSettings.h>

#include <keysim/testing/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace update::test {
namespace {

using keysim::testing::TempFolder;

// Truncates any earlier content, so rewriting a path replaces the whole file; binary mode keeps
// "\r\n" and UTF-8 bytes as written.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sets an environment variable for one scope (tests run one per process).
class ScopedEnv {
public:
    // Saves the current value before changing it; a null value unsets the variable instead of
    // setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable when it had none, so the next block of a
    // test starts from the outer environment.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> old_;
};

TEST(UpdateSettingsTest, BuiltInValuesWhenNothingIsSet)
{
    TempFolder folder;
    const struct {
        const char* name;
        std::optional<std::string> text;
        bool fifo = false;
        const char* linkTo = nullptr;
    } cases[] = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"other section", "[Other]\nDefaultVerfCode=1111111111111111\n"},
        {"empty values", "[Update]\nDefaultVerfCode=\nInitialDownloadKey=   \n"},
        {"a FIFO (read without waiting for a writer)", std::nullopt, true},
        {"a link to an endless device (read no further than a settings file's size)", std::nullopt, false, "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file named after it, so nothing an earlier case left behind is
        // seen.
        const std::string path = folder.File(std::string(c.name) + ".ini");
        if (c.text)
            WriteText(path, *c.text);
        // The FIFO has no writer, so a blocking open or read of it would hang this test instead of
        // failing it.
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (c.linkTo)
            std::filesystem::create_symlink(c.linkTo, path);
        // Each case must fall back to both built-in values.
        const UpdateSettings settings = LoadUpdateSettings(path);
        EXPECT_EQ(settings.DefaultVerfCode, "5A17C0D9E3F24B68");
        EXPECT_EQ(settings.InitialDownloadKey, "947");
    }
}

TEST(UpdateSettingsTest, FileValuesReplaceTheBuiltInOnes)
{
    TempFolder folder;
    const std::string path = folder.File("UpateLumoData.ini");
    // Section and key names match despite their case, spaces around key and value and the trailing
    // "\r" are dropped, the ";" line is skipped, and the UTF-8 value comes back byte for byte.
    WriteText(path, "; site settings\n[update]\n defaultverfcode = 00112233AABBCCDD \r\nInitialDownloadKey=新密钥1\n");
    const UpdateSettings settings = LoadUpdateSettings(path);
    EXPECT_EQ(settings.DefaultVerfCode, "00112233AABBCCDD");
    EXPECT_EQ(settings.InitialDownloadKey, "新密钥1");

    // Values are taken key by key: a file that sets only one key leaves the other at its built-in
    // value.
    WriteText(path, "[Update]\nInitialDownloadKey=abc\n");
    const UpdateSettings onlyKey = LoadUpdateSettings(path);
    EXPECT_EQ(onlyKey.DefaultVerfCode, "5A17C0D9E3F24B68");
    EXPECT_EQ(onlyKey.InitialDownloadKey, "abc");
}

TEST(UpdateSettingsTest, FileLivesInTheUsersConfigFolder)
{
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/conf");
        EXPECT_EQ(UpdateSettingsPath(), "/srv/conf/lumo/UpateLumoData.ini");
    }
    {
        // With no XDG_CONFIG_HOME the folder falls back to "$HOME/.config".
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", "/home/tester");
        EXPECT_EQ(UpdateSettingsPath(), "/home/tester/.config/lumo/UpateLumoData.ini");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/conf");  // not absolute: ignored, as the convention says
        ScopedEnv home("HOME", "/home/tester");
        EXPECT_EQ(UpdateSettingsPath(), "/home/tester/.config/lumo/UpateLumoData.ini");
    }
    {
        TempFolder folder;
        std::filesystem::create_directories(folder.Path() + "/lumo");
        WriteText(folder.File("lumo/UpateLumoData.ini"), "[Update]\nDefaultVerfCode=FEDCBA9876543210\n");
        ScopedEnv xdg("XDG_CONFIG_HOME", folder.Path().c_str());
        // Called without a path, the loader reads the file at UpdateSettingsPath(), here inside
        // the temporary folder.
        EXPECT_EQ(LoadUpdateSettings().DefaultVerfCode, "FEDCBA9876543210");
    }
}

}  // namespace
}  // namespace update::test
