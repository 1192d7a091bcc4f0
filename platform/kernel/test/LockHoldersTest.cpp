// Who holds a lock file: the lines of /proc/locks read into holders, and the holders of
// real lock files found (this user's process, another user's, one whose /proc is hidden).
#include "LockHolderProcess.h"
#include "TempFolder.h"

#include <platform/LockHolders.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::FlockLine;
using platform::LockHolders;
using platform::testing::DescribedHolder;
using platform::testing::LockHolderProcess;

// The uid the root-only tests switch their holder and reader children to; DescribedHolder adds
// "user NAME, " to the expected text only when getpwuid finds an entry for it.
constexpr uid_t kOtherUser = 65534;

// One row of the /proc/locks parse table: name becomes the case's gtest name, line goes to
// ParseFlockLine, and expected is nullopt where the line must be rejected.
struct LineCase {
    const char* name;
    const char* line;
    std::optional<FlockLine> expected;
};

// Builds the FlockLine a row expects; waiting defaults to false, so only the waiter rows pass
// true.
FlockLine Flock(pid_t pid, unsigned major, unsigned minor, unsigned long long inode, bool waiting = false)
{
    FlockLine line;
    line.pid = pid;
    line.major = major;
    line.minor = minor;
    line.inode = inode;
    line.waiting = waiting;
    return line;
}

// Accepted rows cover hex device numbers, an inode at the 64-bit maximum, lines without trailing
// fields, tab separators with a newline, waiters at either indent and pid 0; rejected rows cover
// other lock kinds, UNLCK, bad or out-of-range numbers and device fields without two colons. For
// example "fd:01:5678" gives major 0xfd, minor 1 and inode 5678 read in decimal, so an inode of
// "56ab" is rejected.
const LineCase kLines[] = {
    {"Held", "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF", Flock(1234, 0xfd, 0x01, 5678)},
    {"HeldShared", "12: FLOCK  ADVISORY  READ 99 00:1a:42 0 EOF", Flock(99, 0, 0x1a, 42)},
    {"WideDeviceAndInode", "3: FLOCK  ADVISORY  WRITE 7 103:10a:18446744073709551615 0 EOF",
     Flock(7, 0x103, 0x10a, 18446744073709551615ull)},
    {"NoTrailingFields", "1: FLOCK ADVISORY WRITE 5 fe:00:9", Flock(5, 0xfe, 0, 9)},
    {"TabsAndNewline", "1:\tFLOCK\tADVISORY\tWRITE\t5\tfe:00:9\t0\tEOF\n", Flock(5, 0xfe, 0, 9)},
    {"Waiter", "1: -> FLOCK  ADVISORY  WRITE 1235 fd:01:5678 0 EOF", Flock(1235, 0xfd, 0x01, 5678, true)},
    {"WaiterOnAWaiter", "1:  -> FLOCK  ADVISORY  READ 1236 fd:01:5678 0 EOF", Flock(1236, 0xfd, 0x01, 5678, true)},
    {"ProcessNotVisible", "4: FLOCK  ADVISORY  WRITE 0 fd:01:5678 0 EOF", Flock(0, 0xfd, 0x01, 5678)},
    {"Posix", "2: POSIX  ADVISORY  WRITE 1234 fd:01:5678 0 EOF", std::nullopt},
    {"OpenFileDescription", "2: OFDLCK ADVISORY  WRITE -1 fd:01:5678 0 EOF", std::nullopt},
    {"Lease", "5: LEASE  ACTIVE    READ 1234 fd:01:5678 0 EOF", std::nullopt},
    {"PosixWaiter", "2: -> POSIX  ADVISORY  WRITE 1234 fd:01:5678 0 EOF", std::nullopt},
    {"Unlocked", "1: FLOCK  ADVISORY  UNLCK 1234 fd:01:5678 0 EOF", std::nullopt},
    {"NoInode", "1: FLOCK  ADVISORY  WRITE 1234 <none>:0 0 EOF", std::nullopt},
    {"Empty", "", std::nullopt},
    {"NoNumber", "FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF", std::nullopt},
    {"NumberNotANumber", "x: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF", std::nullopt},
    {"CutShort", "1: FLOCK  ADVISORY  WRITE 1234", std::nullopt},
    {"NegativePid", "1: FLOCK  ADVISORY  WRITE -5 fd:01:5678 0 EOF", std::nullopt},
    {"PidNotANumber", "1: FLOCK  ADVISORY  WRITE 12a4 fd:01:5678 0 EOF", std::nullopt},
    {"PidTooLarge", "1: FLOCK  ADVISORY  WRITE 99999999999 fd:01:5678 0 EOF", std::nullopt},
    {"DeviceNotHex", "1: FLOCK  ADVISORY  WRITE 1234 fg:01:5678 0 EOF", std::nullopt},
    {"InodeInHex", "1: FLOCK  ADVISORY  WRITE 1234 fd:01:56ab 0 EOF", std::nullopt},
    {"InodeMissing", "1: FLOCK  ADVISORY  WRITE 1234 fd:01: 0 EOF", std::nullopt},
    {"InodeTooLarge", "1: FLOCK  ADVISORY  WRITE 1234 fd:01:18446744073709551616 0 EOF", std::nullopt},
    {"OneColon", "1: FLOCK  ADVISORY  WRITE 1234 fd:5678 0 EOF", std::nullopt},
    {"SignedMinor", "1: FLOCK  ADVISORY  WRITE 1234 fd:+1:5678 0 EOF", std::nullopt},
};

// gtest prints a parameter with this in failure messages, so a failing row shows its name rather
// than the bytes of the struct.
void PrintTo(const LineCase& row, std::ostream* out) { *out << row.name; }

class ProcLocksLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProcLocksLine, IsReadAsItsFlockOrAsNone)
{
    const std::optional<FlockLine> got = platform::ParseFlockLine(GetParam().line);
    const std::optional<FlockLine>& expected = GetParam().expected;
    // An ASSERT, so the field checks below never dereference got when one side is empty.
    ASSERT_EQ(got.has_value(), expected.has_value()) << GetParam().line;
    if (!expected)
        return;
    EXPECT_EQ(got->pid, expected->pid);
    EXPECT_EQ(got->major, expected->major);
    EXPECT_EQ(got->minor, expected->minor);
    EXPECT_EQ(got->inode, expected->inode);
    EXPECT_EQ(got->waiting, expected->waiting);
}

// The generator turns each row's name into the test name, so the names must stay unique and valid
// as identifiers.
INSTANTIATE_TEST_SUITE_P(Lines, ProcLocksLine, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& row) { return std::string(row.param.name); });

// Of a whole /proc/locks: the holders of that one file, each once, and none of its waiters,
// of another file (another inode, or the same inode on another device) or of another kind.
TEST(ProcLocks, GivesTheHoldersOfOneFileOnly)
{
    // Traced: 100 holds; 101 and 102 are waiters; 200 differs by inode, 300 by minor, 400 by
    // major; 500 is POSIX; "garbage" is skipped; 600 holds shared; the second line of pid 100 is
    // dropped as a repeat; 800 has no newline and must still be read. That gives {100, 600, 800}
    // in the order first seen.
    const std::string locks = "1: FLOCK  ADVISORY  WRITE 100 fd:01:5678 0 EOF\n"
                              "1: -> FLOCK  ADVISORY  WRITE 101 fd:01:5678 0 EOF\n"
                              "1:  -> FLOCK  ADVISORY  WRITE 102 fd:01:5678 0 EOF\n"
                              "2: FLOCK  ADVISORY  WRITE 200 fd:01:5679 0 EOF\n"
                              "3: FLOCK  ADVISORY  WRITE 300 fd:02:5678 0 EOF\n"
                              "4: FLOCK  ADVISORY  WRITE 400 fe:01:5678 0 EOF\n"
                              "5: POSIX  ADVISORY  WRITE 500 fd:01:5678 0 EOF\n"
                              "garbage\n"
                              "6: FLOCK  ADVISORY  READ 600 fd:01:5678 0 EOF\n"
                              "7: FLOCK  ADVISORY  READ 100 fd:01:5678 0 EOF\n"
                              "8: FLOCK  ADVISORY  READ 800 fd:01:5678 0 EOF";  // no newline at the end
    EXPECT_EQ(platform::FlockHolderPids(locks, 0xfd, 0x01, 5678), (std::vector<pid_t>{100, 600, 800}));
    // A file with no matching line and an empty text both give an empty list rather than an error.
    EXPECT_EQ(platform::FlockHolderPids(locks, 0xfd, 0x01, 1), std::vector<pid_t>{});
    EXPECT_EQ(platform::FlockHolderPids("", 0xfd, 0x01, 5678), std::vector<pid_t>{});
}

// A lock file of the test's own, in a folder every user may pass through.
class LockHoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is opened to every user so a child that became kOtherUser can still reach the
        // lock file; O_EXCL makes setup fail if the file already exists.
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        const int fd = ::open(file_.c_str(), O_CREAT | O_EXCL | O_RDONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    // Takes the file's flock in the calling process (the holder's child), keeping it open.
    std::function<bool()> TakeFlock(int how = LOCK_EX) const
    {
        // The file name is captured by value because the lambda runs in the forked child. The
        // descriptor is never closed: a flock lasts while its open file does, so the lock stays
        // until the child ends.
        return [file = file_, how] {
            const int fd = ::open(file.c_str(), O_RDONLY);
            return fd >= 0 && ::flock(fd, how) == 0;
        };
    }

    // Gives an empty name for a uid with no passwd entry, the value the holder's userName is
    // compared with.
    std::string UserName(uid_t uid) const
    {
        const passwd* entry = ::getpwuid(uid);
        return entry != nullptr ? entry->pw_name : "";
    }

    TempFolder folder_;
    // Built from folder_, which works only because members are initialised in declaration order
    // and folder_ comes first.
    std::string file_ = folder_ / "lumo-sem-holders.lock";
};

TEST_F(LockHoldersTest, AFileNoOneLocksIsFreeAndAMissingOneHasNoFile)
{
    // A file nobody locks describes as "free"; a path that does not exist gets the NoFile state.
    EXPECT_EQ(DescribeLockHolders(platform::LockHoldersOfFile(file_)), "free");
    const LockHolders missing = platform::LockHoldersOfFile(folder_ / "missing.lock");
    EXPECT_EQ(missing.state, LockHolders::State::NoFile);
    EXPECT_EQ(DescribeLockHolders(missing), "the lock file does not exist yet");
}

TEST_F(LockHoldersTest, WhatIsNoRegularFileIsSaidAndNotFollowed)
{
    // The holder keeps the real file locked, so the answers below come from refusing the link and
    // the folder, not from finding the file free.
    LockHolderProcess holder(TakeFlock());
    ASSERT_TRUE(holder.Holds());
    const std::string link = folder_ / "link.lock";
    ASSERT_EQ(::symlink(file_.c_str(), link.c_str()), 0);
    EXPECT_EQ(DescribeLockHolders(platform::LockHoldersOfFile(link)),
              "who holds it cannot be read: it is a link (only a regular file is taken)");
    EXPECT_EQ(DescribeLockHolders(platform::LockHoldersOfFile(folder_.Path())),
              "who holds it cannot be read: it is not a regular file (only a regular file is taken)");
}

// This user's holder, read whole; a process blocked on the lock is a waiter until the
// holder lets go, and then the holder.
TEST_F(LockHoldersTest, ThisUsersHolderIsNamedAndItsWaiterIsNot)
{
    LockHolderProcess holder(TakeFlock());
    ASSERT_TRUE(holder.Holds());
    const LockHolders held = platform::LockHoldersOfFile(file_);
    ASSERT_EQ(held.state, LockHolders::State::Held) << DescribeLockHolders(held);
    ASSERT_EQ(held.holders.size(), 1u) << DescribeLockHolders(held);
    EXPECT_EQ(held.holders[0].pid, holder.Pid());
    EXPECT_EQ(held.holders[0].uid, ::getuid());
    EXPECT_EQ(held.holders[0].userName, UserName(::getuid()));
    EXPECT_EQ(held.holders[0].command, platform::testing::kHolderCommand);
    // An empty unreadable field means the holder's uid, user and command were all read.
    EXPECT_EQ(held.holders[0].unreadable, "");
    EXPECT_EQ(DescribeLockHolders(held), "held by " + DescribedHolder(holder.Pid(), ::getuid()));

    // Its take blocks in flock, so Holds would only wait; instead /proc/locks is polled every 5
    // ms, for up to 10 s, until a waiting line with the waiter's pid and the file's inode shows
    // up.
    LockHolderProcess waiter(TakeFlock());  // blocks in flock until the holder lets go
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    bool waiting = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !waiting && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(5))) {
        std::ifstream locks("/proc/locks");
        for (std::string text; std::getline(locks, text);) {
            const std::optional<FlockLine> line = platform::ParseFlockLine(text);
            waiting = waiting || (line && line->waiting && line->pid == waiter.Pid() && line->inode == info.st_ino);
        }
    }
    ASSERT_TRUE(waiting) << "the waiter's line never showed in /proc/locks";
    // With the waiter queued, the description still names the holder alone, since waiters are left
    // out.
    EXPECT_EQ(DescribeLockHolders(platform::LockHoldersOfFile(file_)),
              "held by " + DescribedHolder(holder.Pid(), ::getuid()));

    // Release makes the holder exit, which drops its lock; the waiter's flock then returns and it
    // writes the byte that Holds reads.
    EXPECT_TRUE(holder.Release());
    ASSERT_TRUE(waiter.Holds());
    EXPECT_EQ(DescribeLockHolders(platform::LockHoldersOfFile(file_)),
              "held by " + DescribedHolder(waiter.Pid(), ::getuid()));
}

TEST_F(LockHoldersTest, EveryHolderOfASharedLockIsNamed)
{
    LockHolderProcess first(TakeFlock(LOCK_SH));
    LockHolderProcess second(TakeFlock(LOCK_SH));
    ASSERT_TRUE(first.Holds());
    ASSERT_TRUE(second.Holds());
    const LockHolders held = platform::LockHoldersOfFile(file_);
    ASSERT_EQ(held.holders.size(), 2u) << DescribeLockHolders(held);
    // The order of the two shared holders is not fixed, so the expected text follows whichever
    // came first, joined by " and ".
    const bool inOrder = held.holders[0].pid == first.Pid();
    EXPECT_EQ(DescribeLockHolders(held),
              "held by " + DescribedHolder(inOrder ? first.Pid() : second.Pid(), ::getuid()) + " and " +
                  DescribedHolder(inOrder ? second.Pid() : first.Pid(), ::getuid()));
}

// A holder that ended while a process it started keeps its lock file open: /proc/locks still
// gives the ended one's id.
TEST_F(LockHoldersTest, AHolderThatEndedWithItsFileStillOpenIsSaidToHaveEnded)
{
    // The child opens the file and forks a taker that locks through the inherited descriptor and
    // exits; the lock stays with the open file the child still holds, while /proc/locks keeps the
    // taker's pid.
    LockHolderProcess heir([file = file_] {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        const pid_t taker = ::fork();
        if (taker == 0)
            ::_exit(::flock(fd, LOCK_EX) == 0 ? 0 : 1);  // the lock stays with the open file
        int status = 0;
        return ::waitpid(taker, &status, 0) == taker && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    });
    ASSERT_TRUE(heir.Holds());
    const LockHolders held = platform::LockHoldersOfFile(file_);
    ASSERT_EQ(held.holders.size(), 1u) << DescribeLockHolders(held);
    // The listed pid is the ended taker's, not that of the child that keeps the file open.
    EXPECT_NE(held.holders[0].pid, heir.Pid());
    if (held.holders[0].pid == 0)
        GTEST_SKIP() << "this kernel gives an ended holder's id as 0: " << DescribeLockHolders(held);
    EXPECT_EQ(DescribeLockHolders(held),
              "held by process " + std::to_string(held.holders[0].pid) +
                  " (its user and command cannot be read: the process has ended (one it started keeps the lock's "
                  "file open))");
}

TEST_F(LockHoldersTest, AnotherUsersHolderIsNamedWithItsUser)
{
    // Only root can setgid and setuid to another user in the holder.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the holder as another user";
    // The lock is taken as root, and only then does the child become kOtherUser, so the process
    // owning the lock runs under that uid.
    LockHolderProcess holder(TakeFlock(), kOtherUser);
    ASSERT_TRUE(holder.Holds());
    EXPECT_EQ(DescribeLockHolders(platform::LockHoldersOfFile(file_)),
              "held by " + DescribedHolder(holder.Pid(), kOtherUser));
}

// Where /proc hides other users' processes (hidepid), another user sees that the lock is
// held and by which process id, and that its user and command are hidden.
TEST_F(LockHoldersTest, AHolderHiddenFromThisUserIsSaidToBeHidden)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a /proc of its own and another user";
    LockHolderProcess holder(TakeFlock());
    ASSERT_TRUE(holder.Holds());
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);

    // The reader exits with this when it cannot set up its own /proc with hidepid, so the parent
    // skips rather than fails; exit 1 stays a real failure.
    constexpr int kNoHiddenProc = 77;
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(said[0]);
        // The reader gets its own mount namespace and marks / recursively private so the new /proc
        // does not spread to the host's mounts; hidepid=2 then hides other users' /proc/PID
        // folders from it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0)
            ::_exit(kNoHiddenProc);
        // Groups and gid are dropped before uid, since after setuid the process could no longer
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(1);
        // The device and inode were taken with stat before the fork, so the reader asks by them
        // rather than by path.
        const std::string text = DescribeLockHolders(platform::LockHoldersOf(info.st_dev, info.st_ino));
        ::_exit(::write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(said[1]);
    // The parent's copy of the write end is already closed, so read sees end of file once the
    // reader exits; reading before waitpid keeps a long text from blocking the reader on a full
    // pipe.
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(said[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(said[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoHiddenProc)
        GTEST_SKIP() << "no /proc with hidepid can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string folder = "/proc/" + std::to_string(holder.Pid());
    // Only the pid comes through: the user and command are hidden along with /proc/PID.
    EXPECT_EQ(text, "held by process " + std::to_string(holder.Pid()) +
                        " (its user and command cannot be read: " + folder + " is hidden from this user)");
}

}  // namespace
