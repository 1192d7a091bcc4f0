// Setting.ini as the dialog reads it: section "Auth", VerCode and BinFile, in UTF-8
// or GBK, cut to what the edits take.
#include <binupdate/AuthSettings.h>

#include <ProgramAtLongPath.h>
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

// The program's path in its 520-byte buffer: up to 519 bytes it fits and the file
// beside the program is read; a longer one comes back cut inside a folder, and no
// folder's file is read then, neither the program's nor a parent's.
TEST(AuthSettings, AProgramPathBeyondItsBufferGivesNoSettings)
{
    const struct {
        size_t length;
        std::string expected;
    } cases[] = {
        {200, "BESIDE\n/beside.bin\n"},
        {519, "BESIDE\n/beside.bin\n"},
        {520, "\n\n"},
        {700, "\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const keysim::testing::TempFolder base;
        const ProgramAtLongPath program(base.Path(), "lumo-settings-probe", c.length);
        ASSERT_EQ(program.Path().size(), c.length);
        for (const std::string& folder : program.Folders())
            std::ofstream(folder + "/Setting.ini", std::ios::binary)
                << (folder == program.Folder() ? "[Auth]\nVerCode=BESIDE\nBinFile=/beside.bin\n"
                                               : "[Auth]\nVerCode=PARENT\nBinFile=/parent.bin\n");
        EXPECT_EQ(program.Output(), c.expected);
    }
}

}  // namespace
}  // namespace binupdate
