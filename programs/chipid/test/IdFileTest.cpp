// The ID file goes beside the program whatever the length of the program's path,
// never into a parent folder.
#include <ProgramAtLongPath.h>
#include <keysim/testing/TempFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace chipid {
namespace {

TEST(IdFile, WrittenBesideTheProgramAtAnyPathLength)
{
    for (const size_t length : {100u, 259u, 260u, 261u, 700u}) {
        SCOPED_TRACE(length);
        const keysim::testing::TempFolder base;
        const ProgramAtLongPath program(base.Path(), "lumo-id-file-probe", length);
        ASSERT_EQ(program.Path().size(), length);
        EXPECT_EQ(std::system(("'" + program.Path() + "' 0123ABCD").c_str()), 0);
        std::ifstream file(program.Folder() + "/ID.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "0123ABCD\r\n");
        EXPECT_FALSE(std::filesystem::exists(base.Path() + "/ID.txt"));
        for (const std::string& folder : program.Folders())
            EXPECT_EQ(std::filesystem::exists(folder + "/ID.txt"), folder == program.Folder()) << folder;
    }
}

}  // namespace
}  // namespace chipid
