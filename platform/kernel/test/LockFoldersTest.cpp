// The lock folders on a /run of the test's own (a tmpfs in a mount namespace of a child
// process, so the machine's /run is never touched). As the package's tmpfiles entry
// makes them, two users exclude each other on the key's lock "ex_sim", and the second
// can neither write that lock file nor put a file in its folder; a semaphore of another
// name still works for any user, its lock file in the shared folder. Where a folder is
// missing or unfit, the debug output says which folder is used instead. Needs root, to
// make the namespace and to change uid; elsewhere the tests are skipped.
#include "ChildStderr.h"
#include "FreshTmp.h"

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
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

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
// on a new /run; the owner, when given, is root or a uid.
bool ApplyTmpfilesLines(std::istream& lines)
{
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string type, path, mode, user = "root";
        if (!(fields >> type >> path >> mode) || type[0] == '#')
            continue;
        fields >> user;
        const mode_t bits = static_cast<mode_t>(std::stoul(mode, nullptr, 8));
        const uid_t owner = user == "root" ? 0 : static_cast<uid_t>(std::stoul(user));
        if (type == "d" && ::mkdir(path.c_str(), bits) != 0)
            return false;
        if (type == "f") {
            const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, bits);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        if (::chmod(path.c_str(), bits) != 0 || ::chown(path.c_str(), owner, owner) != 0)
            return false;
    }
    return true;
}

bool ApplyTmpfilesLines(const std::string& text)
{
    std::istringstream lines(text);
    return ApplyTmpfilesLines(lines);
}

bool ApplyPackageEntry()
{
    std::ifstream entry(LUMO_TMPFILES_ENTRY);
    return entry && ApplyTmpfilesLines(entry);
}

// Gives this process a /run of its own, with /run/lock as Debian makes it, and a /tmp
// of its own (where the lock files go without the package).
bool IsolateRun()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") == 0 &&
           ::mkdir("/run/lock", 01777) == 0 && ::chmod("/run/lock", 01777) == 0 && platform::testing::MountFreshTmp();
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

// A folder of the package's that cannot be used, and a fit /run/lumo without the key's
// lock, are said with where the lock goes instead; the lock file is then the one said.
TEST(LockFolders, TheDebugOutputSaysWhichFolderIsUsedAndWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a mount namespace";
    const std::string noKeyLock = "lumo: /run/lumo: the key's lock file lumo-sem-ex_sim.lock is missing (the package "
                                  "makes it); the key's lock goes to ";
    const struct {
        const char* layout;  // tmpfiles lines; "entry": the package's own
        const char* name;
        const char* debug;
        std::string said;
        const char* file;  // the name's lock file
    } cases[] = {
        {"", "ex_sim", "1", "lumo: /run/lumo: the package's lock folder is not installed; lock files go to /tmp\n",
         "/tmp/lumo-sem-ex_sim.lock"},
        {"", "ex_sim", nullptr, "", "/tmp/lumo-sem-ex_sim.lock"},
        {"d /run/lumo 1777\nd /run/lock/lumo 1777", "ex_sim", "1",
         "lumo: /run/lumo: other users may write to it (the package makes it root's alone); lock files go to "
         "/run/lock/lumo\n",
         "/run/lock/lumo/lumo-sem-ex_sim.lock"},
        {"d /run/lumo 0755 65534\nf /run/lumo/lumo-sem-ex_sim.lock 0644 65534\nd /run/lock/lumo 1777", "ex_sim", "1",
         "lumo: /run/lumo: not root's folder; lock files go to /run/lock/lumo\n",
         "/run/lock/lumo/lumo-sem-ex_sim.lock"},
        {"d /run/lumo 0755\nd /run/lock/lumo 1777", "ex_sim", "1", noKeyLock + "/run/lock/lumo/lumo-sem-ex_sim.lock\n",
         "/run/lock/lumo/lumo-sem-ex_sim.lock"},
        {"d /run/lumo 0755", "other", "1",
         noKeyLock + "/tmp/lumo-sem-ex_sim.lock\n"
                     "lumo: /run/lock/lumo: the package's lock folder is not installed; the lock files of other names "
                     "go to /tmp\n",
         "/tmp/lumo-sem-other.lock"},
        {"d /run/lumo 0755\nd /run/lock/lumo 0777", "other", "1",
         noKeyLock + "/tmp/lumo-sem-ex_sim.lock\n"
                     "lumo: /run/lock/lumo: other users may write to it and it is not sticky; the lock files of other "
                     "names go to /tmp\n",
         "/tmp/lumo-sem-other.lock"},
        {"d /run/lumo 0755\nf /run/lumo/lumo-sem-ex_sim.lock 0644\nd /run/lock/lumo 1777 65534", "other", "1",
         "lumo: /run/lock/lumo: not root's folder; the lock files of other names go to /tmp\n",
         "/tmp/lumo-sem-other.lock"},
        {"entry", "ex_sim", "1", "", "/run/lumo/lumo-sem-ex_sim.lock"},
        {"entry", "other", "1", "", "/run/lock/lumo/lumo-sem-other.lock"},
    };
    for (const auto& c : cases) {
        const std::string said = platform::testing::StderrOfChild(c.debug, [&] {
            if (!IsolateRun()) {
                std::fputs("[no namespace]", stderr);
                return;
            }
            if (!(std::string(c.layout) == "entry" ? ApplyPackageEntry() : ApplyTmpfilesLines(c.layout))) {
                std::fputs("[no layout]", stderr);
                return;
            }
            HANDLE lock = CreateSemaphoreA(nullptr, 1, 1, c.name);
            if (lock == nullptr)
                std::fputs("[no semaphore]", stderr);
            CloseHandle(lock);
            if (platform::SemaphoreLockFile(c.name) != c.file || ::access(c.file, F_OK) != 0)
                std::fprintf(stderr, "[its lock file is %s]", platform::SemaphoreLockFile(c.name).c_str());
        });
        if (said == "[no namespace]")
            GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(said, c.said) << "layout '" << c.layout << "', name " << c.name;
    }
}

// A state said once is said again by a forked child, a process of its own.
TEST(LockFolders, AForkedChildSaysTheLinesItsParentSaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a mount namespace";
    const std::string said = platform::testing::StderrOfChild("1", [] {
        if (!IsolateRun()) {
            std::fputs("[no namespace]", stderr);
            return;
        }
        auto lookUp = [] { CloseHandle(CreateSemaphoreA(nullptr, 1, 1, "ex_sim")); };
        lookUp();
        lookUp();  // the same state: not said again
        const pid_t child = ::fork();
        if (child == 0) {
            lookUp();
            ::_exit(0);
        }
        if (ExitCode(child) != 0)
            std::fputs("[the forked child failed]", stderr);
    });
    if (said == "[no namespace]")
        GTEST_SKIP() << "no mount namespace here";
    const std::string line = "lumo: /run/lumo: the package's lock folder is not installed; lock files go to /tmp\n";
    EXPECT_EQ(said, line + line);
}

// What the kept-file process (A) of a folder change ends with; each failure names its step.
enum Change : int {
    kOneHolder = 0,
    kNotKept = 30,
    kNoHandleAfterTheChange,
    kTwoHolders,
    kWaitFailed,
    kNotHadAfterRelease,
    kNoHolder = 40,
    kLayoutFailed = 50,
    kChangeFailed,
    kNotTheExpectedFile,
};

// Process A: takes and releases "ex_sim" (its lock file is kept), then, after the
// folders changed and B holds the lock, must not have it until B lets it go.
int KeepsThenWaits(int toParent, int fromParent)
{
    HANDLE first = CreateSemaphoreA(nullptr, 1, 1, "ex_sim");
    if (first == nullptr || WaitForSingleObject(first, 0) != WAIT_OBJECT_0 || !ReleaseSemaphore(first, 1, nullptr))
        return kNotKept;
    CloseHandle(first);
    char byte = 'k';
    if (::write(toParent, &byte, 1) != 1 || ::read(fromParent, &byte, 1) != 1)
        return kNotKept;
    HANDLE again = CreateSemaphoreA(nullptr, 1, 1, "ex_sim");
    if (again == nullptr)
        return kNoHandleAfterTheChange;
    const DWORD waited = WaitForSingleObject(again, 200);
    if (waited != WAIT_TIMEOUT)
        return waited == WAIT_OBJECT_0 ? kTwoHolders : kWaitFailed;
    if (::write(toParent, &byte, 1) != 1 || ::read(fromParent, &byte, 1) != 1 ||
        WaitForSingleObject(again, 5000) != WAIT_OBJECT_0)
        return kNotHadAfterRelease;
    ReleaseSemaphore(again, 1, nullptr);
    CloseHandle(again);
    return kOneHolder;
}

// Process B: takes "ex_sim" after the change and holds it until told.
int HoldsUntilTold(int toParent, int fromParent)
{
    HANDLE lock = CreateSemaphoreA(nullptr, 1, 1, "ex_sim");
    if (lock == nullptr || WaitForSingleObject(lock, INFINITE) != WAIT_OBJECT_0)
        return kNoHolder;
    char byte = 'h';
    if (::write(toParent, &byte, 1) != 1 || ::read(fromParent, &byte, 1) != 1)
        return kNoHolder;
    ReleaseSemaphore(lock, 1, nullptr);
    CloseHandle(lock);
    return 0;
}

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { (void)::pipe(ends); }
    ~Pipe()
    {
        for (int end : ends)
            if (end >= 0)
                ::close(end);
    }
    int Read() const { return ends[0]; }
    int Write() const { return ends[1]; }
};

bool Heard(int fd)
{
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

void Tell(int fd)
{
    const char byte = 'g';
    (void)::write(fd, &byte, 1);
}

// In a child of its own: the folders as before, A keeps its file, the change, B holds
// the lock, A waits.
int OneHolderWhileTheFoldersChange(const std::string& before, const std::function<bool()>& change,
                                   const std::string& lockFileAfter)
{
    if (!IsolateRun())
        return kCannotIsolate;
    if (!(before == "entry" ? ApplyPackageEntry() : ApplyTmpfilesLines(before)))
        return kLayoutFailed;
    Pipe fromA, toA;
    const pid_t a = ::fork();
    if (a == 0)
        ::_exit(KeepsThenWaits(fromA.Write(), toA.Read()));
    ::close(std::exchange(fromA.ends[1], -1));  // an A that ends early ends the reads below
    Pipe fromB, toB;                            // made after A, so that A holds no end of them
    int failed = 0;
    pid_t b = -1;
    if (!Heard(fromA.Read()))
        failed = -1;
    else if (!change())
        failed = kChangeFailed;
    else if (platform::SemaphoreLockFile("ex_sim") != lockFileAfter)
        failed = kNotTheExpectedFile;
    else if ((b = ::fork()) == 0)
        ::_exit(HoldsUntilTold(fromB.Write(), toB.Read()));
    ::close(std::exchange(fromB.ends[1], -1));
    if (failed == 0 && !Heard(fromB.Read()))
        failed = -2;
    Tell(toA.Write());  // A waits while B holds the lock
    if (failed == 0)
        Heard(fromA.Read());
    Tell(toB.Write());  // B lets it go: A has it
    Tell(toA.Write());
    const int aEnded = ExitCode(a);
    const int bEnded = b > 0 ? ExitCode(b) : 0;
    if (failed > 0)
        return failed;
    // Without a holder A's wait says nothing: B's failure comes first.
    return bEnded != 0 ? bEnded : aEnded != 0 ? aEnded : failed != 0 ? kNoHolder : kOneHolder;
}

bool RemoveAll(std::initializer_list<const char*> paths)
{
    std::error_code error;
    for (const char* path : paths)
        if (std::filesystem::remove_all(path, error) == static_cast<std::uintmax_t>(-1))
            return false;
    return true;
}

// A process that kept its lock file locks the one its name resolves to after the lock
// folders change: it never holds "ex_sim" beside a process that opened it afresh.
TEST(LockFolders, AKeptLockFileIsLeftWhenTheFoldersChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a mount namespace";
    const std::string noKeyLock = "d /run/lumo 0755\nd /run/lock/lumo 1777";
    const struct {
        const char* transition;
        std::string before;  // tmpfiles lines; "entry": the package's own
        std::function<bool()> change;
        const char* lockFileAfter;
    } cases[] = {
        {"/tmp to /run/lock/lumo", "", [&] { return ApplyTmpfilesLines(noKeyLock); },
         "/run/lock/lumo/lumo-sem-ex_sim.lock"},
        {"/run/lock/lumo to /run/lumo", noKeyLock,
         [] { return ApplyTmpfilesLines("f /run/lumo/lumo-sem-ex_sim.lock 0644"); }, kKeyLock},
        {"/tmp to /run/lumo", "", ApplyPackageEntry, kKeyLock},
        {"the key's lock removed from /run/lumo", "entry", [] { return ::unlink(kKeyLock) == 0; },
         "/run/lock/lumo/lumo-sem-ex_sim.lock"},
        {"the package removed", "entry",
         [] {
             return RemoveAll({"/run/lumo", "/run/lock/lumo"});
         },
         "/tmp/lumo-sem-ex_sim.lock"},
        {"the package removed, no key's lock made", noKeyLock,
         [] {
             return RemoveAll({"/run/lumo", "/run/lock/lumo"});
         },
         "/tmp/lumo-sem-ex_sim.lock"},
        {"/run/lock/lumo no longer sticky", noKeyLock, [] { return ::chmod("/run/lock/lumo", 0777) == 0; },
         "/tmp/lumo-sem-ex_sim.lock"},
        {"/run/lock/lumo given to another user", noKeyLock,
         [] { return ::chown("/run/lock/lumo", kFirstUser, kFirstUser) == 0; }, "/tmp/lumo-sem-ex_sim.lock"},
    };
    for (const auto& c : cases) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(OneHolderWhileTheFoldersChange(c.before, c.change, c.lockFileAfter));
        const int ended = ExitCode(child);
        if (ended == kCannotIsolate)
            GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(ended, kOneHolder) << c.transition
                                     << ": 30: A kept no file, 31: A had no handle after the change, 32: A had the "
                                        "lock while B held it, 33: A's wait failed, 34: A had it not after B let it "
                                        "go, 40: B never held it, 50: no layout, 51: no change, 52: not the lock "
                                        "file expected after the change";
    }
}

}  // namespace
