// Setting.ini as the dialog reads it: section "Auth", VerCode and BinFile, in UTF-8
// or GBK, cut to what the edits take.
#include <binupdate/AuthSettings.h>

#include <keysim/testing/TempFolder.h>
#include <platform/ansi.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <unistd.h>

namespace binupdate {
namespace {

struct SettingsCase {
    const char* name;
    std::string file;  // bytes of Setting.ini
    std::string verCode;
    std::string binFile;
};

TEST(AuthSettings, ValuesAreTakenInTheirEncodingAndCutToTheEdits)
{
    const std::string path = "D:\\固件\\新版.bin";
    const SettingsCase cases[] = {
        {"plain", "[Auth]\r\nVerCode=0123456789ABCDEF\r\nBinFile=/tmp/a.bin\r\n", "0123456789ABCDEF", "/tmp/a.bin"},
        {"code of 20 characters", "[Auth]\nVerCode=0123456789ABCDEF0123\n", "0123456789ABCDEF", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Auth]\nBinFile=" + path + "\n", "", path},
        {"GBK", "[Auth]\nBinFile=" + platform::ansi::ToAnsi(path) + "\n", "", path},
        {"path of 300 characters", "[Auth]\nBinFile=" + std::string(300, 'p') + "\n", "", std::string(255, 'p')},
        // 254 ANSI bytes and a two-byte character: the character does not fit whole.
        {"cut before a character", "[Auth]\nBinFile=" + std::string(254, 'p') + "键\n", "", std::string(254, 'p')},
        {"other section", "[Other]\nVerCode=0123456789ABCDEF\n", "", ""},
    };
    const keysim::testing::TempFolder folder;
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.File("Setting.ini");
        std::ofstream(file, std::ios::binary) << c.file;
        const AuthSettings settings = ReadAuthSettings(file);
        EXPECT_EQ(settings.VerCode, c.verCode);
        EXPECT_EQ(settings.BinFile, c.binFile);
    }
    const AuthSettings missing = ReadAuthSettings(folder.File("none.ini"));
    EXPECT_EQ(missing.VerCode, "");
    EXPECT_EQ(missing.BinFile, "");
}

TEST(AuthSettings, TheFileSitsBesideTheProgram)
{
    char program[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    std::string folder(program);
    folder.erase(folder.rfind('/'));
    EXPECT_EQ(SettingsFileBesideProgram(), folder + "\\Setting.ini");
}

}  // namespace
}  // namespace binupdate
