// The runtime folder a program outside a desktop session gives Qt, and the simulator
// folder it keeps meanwhile.
#include <platform/device.h>
#include <platform/ui/RuntimeFolder.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

// An unset variable and an empty one both read as the empty string.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// lstat does not follow links, so a link reports its own mode; the mask keeps permission and
// special bits, and 0 means the path is missing.
unsigned Mode(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0;
}

// make builds the case's state at folder, using other as a second path for a link target; used
// says whether the folder should be accepted.
struct FolderCase {
    const char* what;
    std::function<void(const std::string& folder, const std::string& other)> make;
    bool used;
};

TEST(RuntimeFolder, IsUsedOnlyWhenItIsAFolderOfTheUsersOwnClosedToOthers)
{
    // Accepted only when missing, and then created with 0700, or already the user's own folder at
    // 0700; group or world access, no owner write, a symbolic link or a plain file are refused.
    const FolderCase cases[] = {
        {"missing", [](const std::string&, const std::string&) {}, true},
        {"ours, 0700", [](const std::string& folder, const std::string&) { ::mkdir(folder.c_str(), 0700); }, true},
        {"open to others",
         [](const std::string& folder, const std::string&) {
             ::mkdir(folder.c_str(), 0700);
             ::chmod(folder.c_str(), 0755);
         },
         false},
        {"closed to its owner's writes",
         [](const std::string& folder, const std::string&) { ::mkdir(folder.c_str(), 0500); }, false},
        {"a link to a folder of ours",
         [](const std::string& folder, const std::string& other) {
             ::mkdir(other.c_str(), 0700);
             ASSERT_EQ(::symlink(other.c_str(), folder.c_str()), 0);
         },
         false},
        {"a file", [](const std::string& folder, const std::string&) { std::ofstream(folder) << "x"; }, false},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string folder = temp / "runtime";
        c.make(folder, temp / "elsewhere");
        const unsigned modeBefore = Mode(folder);
        // Both variables start empty and are restored when the case ends, so each case starts
        // outside a desktop session.
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
        ScopedEnvironment simulator("LUMO_KEYSIM_DIR", "");

        // The result is empty on success and otherwise a refusal that names the folder.
        const std::string refusal = platform::ui::ProvideRuntimeFolder(folder);

        if (c.used) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(Environment("XDG_RUNTIME_DIR"), folder);
            // A missing folder is created with mode 0700.
            EXPECT_EQ(Mode(folder), 0700u);
        } else {
            EXPECT_NE(refusal.find(folder), std::string::npos) << refusal;
            EXPECT_EQ(Environment("XDG_RUNTIME_DIR"), "");
            // A refused folder sets neither variable and keeps its mode.
            EXPECT_EQ(Environment("LUMO_KEYSIM_DIR"), "");
            EXPECT_EQ(Mode(folder), modeBefore);
        }
    }
}

// The simulator folder the program resolves before the call stays the same afterwards, whether
// XDG_RUNTIME_DIR was empty or came from the session; a session folder is kept and no folder is
// made.
TEST(RuntimeFolder, KeepsTheSimulatorFolderTheProgramFoundWithoutIt)
{
    struct SimulatorCase {
        const char* what;
        const char* runtime;
        const char* simulator;
        bool set;
    } const cases[] = {
        {"no runtime folder, no simulator folder set", "", "", true},
        {"no runtime folder, the simulator folder set", "", "/tmp/my-keys", true},
        {"a runtime folder from the session", "/run/user/4242", "", false},
    };
    for (const SimulatorCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string folder = temp / "runtime";
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        ScopedEnvironment simulator("LUMO_KEYSIM_DIR", c.simulator);
        const std::string before = platform::SimulatorDirectory();

        EXPECT_EQ(platform::ui::ProvideRuntimeFolder(folder), "");

        EXPECT_EQ(platform::SimulatorDirectory(), before);
        EXPECT_EQ(Environment("XDG_RUNTIME_DIR"), c.set ? folder : std::string(c.runtime));
        EXPECT_EQ(::access(folder.c_str(), F_OK) == 0, c.set) << "the folder is made only when it is used";
    }
}

TEST(RuntimeFolder, IsTheUsersOwnUnderTmp)
{
    // The default folder is per user, keyed by the effective uid.
    EXPECT_EQ(platform::ui::DefaultRuntimeFolder(), "/tmp/lumo-runtime-" + std::to_string(::geteuid()));
}

}  // namespace
