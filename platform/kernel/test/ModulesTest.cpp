/*
 * Exercises the module calls: LoadLibraryExA maps a name such as Foo.dll or FOO.DLL to libfoo.so,
 * looking in the system folder when no folder is given, and GetProcAddress, FreeLibrary and
 * CloseHandle report errors through GetLastError. GetSystemDirectoryA and GetModuleFileNameA
 * follow their size and truncation rules. SetSystemDirectoryOverride redirects the system folder,
 * and TearDown clears it so each test starts from the folder beside the program.
 */
#include "ChildStderr.h"
#include "TempFolder.h"

#include <platform/kernel.h>
#include <platform/settings.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

// The running test binary's path, read from the /proc/self/exe link.
std::string ProgramPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

class ModulesTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetSystemDirectoryOverride(""); }
};

TEST_F(ModulesTest, ADllNameLoadsThePlatformsLibraryForIt)
{
    // A backslash path ending in Foo.dll is expected to resolve to libfoo.so in that same folder.
    std::string name = WindowsStyle(LUMO_TEST_MODULE_DIR) + "\\Foo.dll";
    HMODULE module = LoadLibraryExA(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr) << GetLastError();

    using Answer = int (*)();
    auto answer = reinterpret_cast<Answer>(GetProcAddress(module, "foo_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    EXPECT_EQ(GetProcAddress(module, "no_such_entry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // The file name given back is the loaded .so path with forward slashes, not the name that was
    // asked for.
    EXPECT_EQ(std::string(path, length), std::string(LUMO_TEST_MODULE_DIR) + "/libfoo.so");

    EXPECT_TRUE(FreeLibrary(module));
    // The handle is gone after the first FreeLibrary, so a second one and any later lookup fail
    // with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(module, "foo_answer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModulesTest, ANameWithoutFolderIsLookedForInTheSystemFolder)
{
    platform::SetSystemDirectoryOverride(LUMO_TEST_MODULE_DIR);
    // No folder in the name, so the override folder is searched, and the upper-case name still
    // finds libfoo.so there.
    HMODULE module = LoadLibraryExA("FOO.DLL", nullptr, 0);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, AMissingModuleIsNotFound)
{
    TempFolder empty;
    platform::SetSystemDirectoryOverride(empty.Path());
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    // GetSystemDirectoryA returns the override unchanged.
    ASSERT_EQ(std::string(folder, length), empty.Path());

    std::string name = std::string(folder) + "\\SetupApi.dll";
    EXPECT_EQ(LoadLibraryExA(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryExA("hid.dll", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// A module that cannot be loaded (and with it a client that finds no key) says which file and why.
TEST_F(ModulesTest, AMissingModuleIsNamedUnderLumoDebug)
{
    TempFolder empty;
    platform::SetSystemDirectoryOverride(empty.Path());
    auto load = [] { LoadLibraryExA("hid.dll", nullptr, 0); };
    const std::string said = platform::testing::StderrOfChild("1", load);
    const std::string start = "lumo: " + empty.Path() + "/libhid.so: dlopen failed: ";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_NE(said.find("No such file or directory\n"), std::string::npos) << said;
    EXPECT_EQ(platform::testing::StderrOfChild(nullptr, load), "");
}

TEST_F(ModulesTest, ModuleHandlesAreNoHandlesToClose)
{
    std::string name = std::string(LUMO_TEST_MODULE_DIR) + "/foo.dll";
    HMODULE module = LoadLibraryExA(name.c_str(), nullptr, 0);
    ASSERT_NE(module, nullptr);
    // A module handle is refused by CloseHandle, and the refusal does not release the module,
    // since FreeLibrary still succeeds after it.
    EXPECT_FALSE(CloseHandle(module));
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, SystemFolderLiesBesideTheProgramsFolder)
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    ASSERT_GT(length, 0u);
    // For example, a program at /build/bin/test gives /build/lib/lumo-system.
    std::filesystem::path expected =
        (std::filesystem::path(ProgramPath()).parent_path() / ".." / "lib" / "lumo-system").lexically_normal();
    EXPECT_EQ(std::string(folder, length), expected.string());
    // The build tree has this layout: the kernel itself lives there, and loads by its platform name.
    EXPECT_TRUE(std::filesystem::exists(expected / "libkernel.so"));
    std::string name = std::string(folder) + "\\Kernel.dll";
    HMODULE kernel = LoadLibraryExA(name.c_str(), nullptr, 0);
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(GetProcAddress(kernel, "CreateFileA"), nullptr);
    FreeLibrary(kernel);
}

TEST_F(ModulesTest, SystemFolderInATooSmallBufferGivesTheSizeNeeded)
{
    platform::SetSystemDirectoryOverride("/opt/lumo/lib/lumo-system");
    char folder[8] = "intact";
    // When the buffer is too small, the result is the size needed including the NUL and the buffer
    // is left as it was; a buffer of exactly 26 gets the 25 characters and returns their count
    // without the NUL.
    EXPECT_EQ(GetSystemDirectoryA(folder, sizeof folder), 26u);  // 25 characters and the NUL
    EXPECT_STREQ(folder, "intact");
    char exact[26];
    EXPECT_EQ(GetSystemDirectoryA(exact, sizeof exact), 25u);
    EXPECT_STREQ(exact, "/opt/lumo/lib/lumo-system");
}

TEST_F(ModulesTest, ProgramFileNameAndItsTruncation)
{
    std::string program = ProgramPath();
    char path[1024];
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), program.size());
    EXPECT_EQ(path, program);

    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    SetLastError(0);
    // Truncated, it returns the buffer size 5, sets ERROR_INSUFFICIENT_BUFFER and writes 4
    // characters and a NUL.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), program.substr(0, 4));
}

}  // namespace
