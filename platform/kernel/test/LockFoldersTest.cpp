// The lock folders on a /run of the test's own (a tmpfs in a mount namespace of a child
// process, so the machine's /run is never touched). As the package's tmpfiles entry
// makes them, two users exclude each other on the key's lock "ex_sim", and the second
// can neither write that lock file nor put a file in its folder; a semaphore of another
// name still works for any user, its lock file in the shared folder. Where a folder is
// missing or unfit, the debug output says which folder is used instead. Needs root, to
// make the namespace and to change uid; elsewhere the tests are skipped.
#include "ChildStderr.h"

#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kCannotIsolate = 77;
constexpr uid_t kFirstUser = 65534;
constexpr uid_t kSecondUser = 65533;
constexpr const char* kKeyLock = "/run/lumo/lumo-sem-ex_sim.lock";

// What the second user's steps end with; each failure names its step.
enum Step : int {
    kAllHeld = 0,
    kKeyLockNotInKeyFolder = 10,
    kKeyLockNotOpened,
    kKeyLockNotExclusive,
    kKeyLockWritable,
    kKeyFolderWritable,
    kOtherNameRefused,
    kOtherNameNotShared,
    kKeyLockNotHadAfterRelease,
    kFirstUserFailed = 20,
};

// Applies folder (d) and file (f) lines of a tmpfiles entry as systemd-tmpfiles would
// on a new /run.
bool ApplyTmpfilesLines(std::istream& lines)
{
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string type, path, mode;
        if (!(fields >> type >> path >> mode) || type[0] == '#')
            continue;
        const mode_t bits = static_cast<mode_t>(std::stoul(mode, nullptr, 8));
        if (type == "d" && ::mkdir(path.c_str(), bits) != 0)
            return false;
        if (type == "f") {
            const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, bits);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        if (::chmod(path.c_str(), bits) != 0)
            return false;
    }
    return true;
}

bool ApplyPackageEntry()
{
    std::ifstream entry(LUMO_TMPFILES_ENTRY);
    return entry && ApplyTmpfilesLines(entry);
}

// Gives this process a /run of its own, with /run/lock as Debian makes it.
bool IsolateRun()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") == 0 &&
           ::mkdir("/run/lock", 01777) == 0 && ::chmod("/run/lock", 01777) == 0;
}

bool BecomeUser(uid_t user) { return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0; }

bool OpenRefused(const char* path, int flags)
{
    const int fd = ::open(path, flags, 0644);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES;
}

int ExitCode(pid_t child)
{
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The first user: takes the key's lock, says so on `held`, holds it until `release` speaks.
int FirstUser(int held, int release)
{
    if (!BecomeUser(kFirstUser))
        return 1;
    HANDLE lock = CreateSemaphoreA(nullptr, 1, 1, "ex_sim");
    if (lock == nullptr || WaitForSingleObject(lock, INFINITE) != WAIT_OBJECT_0)
        return 2;
    char byte = 'h';
    if (::write(held, &byte, 1) != 1 || ::read(release, &byte, 1) != 1)
        return 3;
    ReleaseSemaphore(lock, 1, nullptr);
    CloseHandle(lock);
    return 0;
}

// The second user, while the first holds the key's lock.
int SecondUser(int release)
{
    if (!BecomeUser(kSecondUser))
        return 1;
    if (platform::SemaphoreLockFile("ex_sim") != kKeyLock)
        return kKeyLockNotInKeyFolder;
    HANDLE lock = CreateSemaphoreA(nullptr, 1, 1, "ex_sim");
    if (lock == nullptr)
        return kKeyLockNotOpened;
    if (WaitForSingleObject(lock, 200) != WAIT_TIMEOUT)
        return kKeyLockNotExclusive;
    if (!OpenRefused(kKeyLock, O_WRONLY | O_APPEND))
        return kKeyLockWritable;
    if (!OpenRefused("/run/lumo/planted", O_WRONLY | O_CREAT | O_EXCL))
        return kKeyFolderWritable;
    HANDLE other = CreateSemaphoreA(nullptr, 1, 1, "lock-folders-test");
    if (other == nullptr || WaitForSingleObject(other, 0) != WAIT_OBJECT_0)
        return kOtherNameRefused;
    if (platform::SemaphoreLockFile("lock-folders-test") != "/run/lock/lumo/lumo-sem-lock-folders-test.lock")
        return kOtherNameNotShared;
    CloseHandle(other);
    char byte = 'r';
    if (::write(release, &byte, 1) != 1 || WaitForSingleObject(lock, 5000) != WAIT_OBJECT_0)
        return kKeyLockNotHadAfterRelease;
    CloseHandle(lock);
    return kAllHeld;
}

// In a child of its own: the namespace, the folders, then both users.
int TwoUsersInIsolatedRun()
{
    if (!IsolateRun())
        return kCannotIsolate;
    if (!ApplyPackageEntry())
        return 2;
    int held[2], release[2];
    if (::pipe(held) != 0 || ::pipe(release) != 0)
        return 3;
    const pid_t first = ::fork();
    if (first == 0)
        ::_exit(FirstUser(held[1], release[0]));
    // Only the first user writes `held`: a first user that fails ends the read below.
    ::close(held[1]);
    char byte = 0;
    if (::read(held[0], &byte, 1) != 1) {
        ::write(release[1], &byte, 1);
        return kFirstUserFailed + ExitCode(first);
    }
    const pid_t second = ::fork();
    if (second == 0)
        ::_exit(SecondUser(release[1]));
    const int secondEnded = ExitCode(second);
    ::write(release[1], &byte, 1);  // the first user goes whatever the second did
    const int firstEnded = ExitCode(first);
    return secondEnded != 0 ? secondEnded : firstEnded != 0 ? kFirstUserFailed + firstEnded : 0;
}

TEST(LockFolders, TwoUsersExcludeEachOtherOnTheKeysLockAndNeitherWritesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a mount namespace and two other users";
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(TwoUsersInIsolatedRun());
    const int ended = ExitCode(child);
    if (ended == kCannotIsolate)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(ended, kAllHeld) << "10: the key's lock is not in /run/lumo, 11: not opened, 12: not exclusive, "
                                  "13: writable, 14: /run/lumo takes a file, 15: another name refused, "
                                  "16: its lock file not in /run/lock/lumo, 17: not had after the release, "
                                  "20+: the first user failed";
}

TEST(LockFolders, TheDebugOutputSaysWhichFolderIsUsedAndWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a mount namespace";
    const struct {
        const char* layout;  // tmpfiles lines; "entry": the package's own
        const char* name;
        const char* debug;
        const char* said;
    } cases[] = {
        {"", "ex_sim", "1", "lumo: /run/lumo: the package's lock folder is not installed; lock files go to /tmp\n"},
        {"", "ex_sim", nullptr, ""},
        {"d /run/lumo 1777\nd /run/lock/lumo 1777", "ex_sim", "1",
         "lumo: /run/lumo: other users may write to it (the package makes it root's alone); lock files go to "
         "/run/lock/lumo\n"},
        {"d /run/lumo 0755", "other", "1",
         "lumo: /run/lock/lumo: the package's lock folder is not installed; the lock files of other names go to "
         "/tmp\n"},
        {"d /run/lumo 0755\nd /run/lock/lumo 0777", "other", "1",
         "lumo: /run/lock/lumo: other users may write to it and it is not sticky; the lock files of other names go "
         "to /tmp\n"},
        {"entry", "ex_sim", "1", ""},
        {"entry", "other", "1", ""},
    };
    for (const auto& c : cases) {
        const std::string said = platform::testing::StderrOfChild(c.debug, [&] {
            if (!IsolateRun()) {
                std::fputs("[no namespace]", stderr);
                return;
            }
            std::istringstream layout(c.layout);
            if (!(std::string(c.layout) == "entry" ? ApplyPackageEntry() : ApplyTmpfilesLines(layout))) {
                std::fputs("[no layout]", stderr);
                return;
            }
            HANDLE lock = CreateSemaphoreA(nullptr, 1, 1, c.name);
            if (lock == nullptr)
                std::fputs("[no semaphore]", stderr);
            CloseHandle(lock);
        });
        if (said == "[no namespace]")
            GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(said, c.said) << "layout '" << c.layout << "', name " << c.name;
    }
}

}  // namespace
