/*
 * Tests named semaphores with a maximum count of 1, each backed by a per-name lock file under
 * platform::LockFolder(). Each test uses a name unique to this process and test, and TearDown
 * removes that name's file. Spawn forks a child that runs a body and exits with its result, and
 * ExitCodeOf reads that result back. Together they let tests check exclusion across processes,
 * threads and handles. Other tests cover release when a holder dies, count errors, file mode, name
 * escaping, refusal of planted non-regular files, and how a lock file kept open across CloseHandle
 * and fork behaves.
 */
#include "ChildStderr.h"

#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace {

// A name of this test process alone, so parallel test runs never meet; its lock file goes afterwards.
class SemaphoreTest : public ::testing::Test {
protected:
    // Only name_'s file goes here. Tests that create other names remove their own files.
    void TearDown() override { ::unlink(LockFile(name_).c_str()); }

    // Mirrors the implementation's naming. ALockFileThatIsNoRegularFileIsRefusedAndNamed checks it
    // against platform::SemaphoreLockFile.
    static std::string LockFile(const std::string& fileName)
    {
        return platform::LockFolder() + "/lumo-sem-" + fileName + ".lock";
    }

    // Starts free with count 1 of 1. Every call with name_ opens the same semaphore, in this
    // process or a forked one.
    HANDLE Create() const { return CreateSemaphoreA(nullptr, 1, 1, name_.c_str()); }

    // For pid 4321 and test Foo this is "kernel-test-4321-Foo", giving the file
    // "lumo-sem-kernel-test-4321-Foo.lock".
    std::string name_ = "kernel-test-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

// Runs body in a child process and gives its pid; the child never returns into the test.
template <class Body> pid_t Spawn(Body body)
{
    pid_t child = ::fork();
    if (child == 0) {
        // _exit skips atexit handlers and destructors. The child therefore never runs gtest's
        // reporting or the fixture's TearDown as if it were the test.
        int code = body();
        ::_exit(code);
    }
    return child;
}

int ExitCodeOf(pid_t child)
{
    int status = 0;
    // -1 for a failed wait or a death by signal, a value no body's exit code can take.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(SemaphoreTest, TwoProcessesNeverHoldItAtOnce)
{
    char pattern[] = "/tmp/kernel-test-log-XXXXXX";
    // The log is shared by both children. Each opens it with O_APPEND, so every 2-byte write lands
    // at the current end.
    int logFd = ::mkstemp(pattern);
    ASSERT_GE(logFd, 0);
    ::close(logFd);
    std::string log = pattern;

    // The returned body exits 2 to 5 to name the step that failed, and 0 when all 40 rounds pass.
    auto worker = [&](char mark) {
        return [&, mark] {
            HANDLE semaphore = Create();
            if (semaphore == nullptr)
                return 2;
            int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
            for (int round = 0; round < 40; ++round) {
                if (WaitForSingleObject(semaphore, INFINITE) != WAIT_OBJECT_0)
                    return 3;
                char enter[2] = {mark, '+'};
                char leave[2] = {mark, '-'};
                if (::write(fd, enter, 2) != 2)
                    return 4;
                ::usleep(200);
                if (::write(fd, leave, 2) != 2)
                    return 4;
                if (!ReleaseSemaphore(semaphore, 1, nullptr))
                    return 5;
            }
            ::close(fd);
            CloseHandle(semaphore);
            return 0;
        };
    };
    pid_t first = Spawn(worker('A'));
    pid_t second = Spawn(worker('B'));
    EXPECT_EQ(ExitCodeOf(first), 0);
    EXPECT_EQ(ExitCodeOf(second), 0);

    std::ifstream in(log);
    std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(log.c_str());
    // 2 processes × 40 rounds × 2 writes × 2 bytes gives 320 bytes.
    ASSERT_EQ(trace.size(), 2u * 2u * 2u * 40u);
    for (size_t i = 0; i < trace.size(); i += 4) {
        // Every hold is "X+X-": nobody entered between another's entry and its exit.
        EXPECT_EQ(trace[i + 1], '+');
        EXPECT_EQ(trace[i + 2], trace[i]) << "at " << i << ": " << trace.substr(i, 4);
        EXPECT_EQ(trace[i + 3], '-');
    }
}

TEST_F(SemaphoreTest, AHolderKilledWithSigkillLetsTheNextWaiterGoOn)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The holder takes the lock, reports this on the pipe and then sleeps until killed, so it
    // never releases.
    pid_t holder = Spawn([&] {
        HANDLE semaphore = Create();
        if (semaphore == nullptr || WaitForSingleObject(semaphore, INFINITE) != WAIT_OBJECT_0)
            return 1;
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            return 1;
        for (;;)
            ::pause();
    });
    ::close(ready[1]);
    pollfd waitForHolder{ready[0], POLLIN, 0};
    // The checks below are meaningful only once the holder has the lock. Without this wait they
    // would race its start.
    ASSERT_EQ(::poll(&waitForHolder, 1, 10000), 1);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    HANDLE semaphore = Create();
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(semaphore, 50), WAIT_TIMEOUT);

    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WaitForSingleObject(semaphore, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_TRUE(CloseHandle(semaphore));
}

TEST_F(SemaphoreTest, TwoHandlesInOneProcessExcludeEachOther)
{
    HANDLE first = Create();
    HANDLE second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The flag is set by the second Create, as nothing after it touches the last error.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // the second opened what the first created

    ASSERT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);

    std::atomic<bool> released{false};
    std::atomic<bool> enteredEarly{false};
    // enteredEarly is true only if the wait returned before the main thread set released. released
    // is set before the release call, so a wait ending as it should always sees true.
    std::thread waiter([&] {
        if (WaitForSingleObject(second, INFINITE) == WAIT_OBJECT_0) {
            enteredEarly = !released;
            ReleaseSemaphore(second, 1, nullptr);
        }
    });
    // Gives the waiter time to block on second before first is released.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released = true;
    EXPECT_TRUE(ReleaseSemaphore(first, 1, nullptr));
    waiter.join();
    EXPECT_FALSE(enteredEarly);
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(SemaphoreTest, ThreadsSharingOneHandleExcludeEachOther)
{
    HANDLE semaphore = Create();
    ASSERT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
    DWORD other = 0;
    // A second thread on the same handle times out. The hold belongs to the semaphore, not to the
    // thread that took it.
    std::thread([&] { other = WaitForSingleObject(semaphore, 30); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
    std::thread([&] {
        other = WaitForSingleObject(semaphore, 0);
        ReleaseSemaphore(semaphore, 1, nullptr);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    CloseHandle(semaphore);
}

TEST_F(SemaphoreTest, ClosingAHeldHandleFreesIt)
{
    HANDLE first = Create();
    ASSERT_EQ(WaitForSingleObject(first, INFINITE), WAIT_OBJECT_0);
    CloseHandle(first);
    HANDLE second = Create();
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    ReleaseSemaphore(second, 1, nullptr);
    CloseHandle(second);
}

TEST_F(SemaphoreTest, ReleasingWhatIsNotHeldIsRefused)
{
    HANDLE semaphore = Create();
    // The count is already at its maximum of 1, so any release would exceed it.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    ASSERT_EQ(WaitForSingleObject(semaphore, INFINITE), WAIT_OBJECT_0);
    // Held means count 0, and 0 + 2 is past the maximum of 1. After the refusal, the release of 1
    // below still sees previous 0.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    CloseHandle(semaphore);
}

// Every user may open it for the lock (read access is all flock needs); only its owner may write to it.
TEST_F(SemaphoreTest, LockFileIsReadableByEveryUserAndWritableByItsOwnerAlone)
{
    // umask 077 would strip the group and other bits. Expecting 0644 anyway shows the mode is set
    // regardless of umask.
    mode_t before = ::umask(077);
    HANDLE semaphore = Create();
    ::umask(before);
    ASSERT_NE(semaphore, nullptr);
    struct stat info {};
    ASSERT_EQ(::stat(LockFile(name_).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    CloseHandle(semaphore);
}

TEST_F(SemaphoreTest, NamesStayInsideTheLockFolder)
{
    // The "/" is kept in the file name as "%2F", so "../x" never climbs out of the lock folder.
    // TearDown does not remove this file, hence the unlink below.
    std::string name = name_ + "/../x";
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, name.c_str());
    ASSERT_NE(semaphore, nullptr);
    std::string file = name_ + "%2F..%2Fx";
    EXPECT_EQ(::access(LockFile(file).c_str(), F_OK), 0);
    CloseHandle(semaphore);
    ::unlink(LockFile(file).c_str());
}

// A lock file planted by someone else that is no regular file (a FIFO, a folder, a
// link) is never taken; the refusal names the file and why on standard error.
TEST_F(SemaphoreTest, ALockFileThatIsNoRegularFileIsRefusedAndNamed)
{
    const std::string target = LockFile(name_ + "-target");
    // A regular file for the link case to point at.
    std::ofstream(target) << "";
    const struct {
        const char* kind;
        std::function<void(const std::string&)> plant;
        const char* why;
    } cases[] = {
        {"fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0666); }, "not a regular file"},
        {"folder", [](const std::string& path) { ::mkdir(path.c_str(), 0777); }, "not a regular file"},
        {"link", [&](const std::string& path) { std::filesystem::create_symlink(target, path); }, "a link"},
    };
    for (const auto& c : cases) {
        const std::string name = name_ + "-" + c.kind;
        const std::string path = platform::SemaphoreLockFile(name);
        ASSERT_EQ(path, LockFile(name));
        // The file is planted before the Create that must refuse it. remove() below deletes the
        // fifo, the empty folder or the link itself, never the link's target.
        c.plant(path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CreateSemaphoreA(nullptr, 1, 1, name.c_str()), nullptr) << c.kind;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        std::filesystem::remove(path);
    }
    ::unlink(target.c_str());
}

// 0 when a new handle in a child process finds the semaphore held, 1 when it gets it,
// 2 when the child has no handle or its wait fails.
int ChildFindsItHeld(const std::function<HANDLE()>& create)
{
    const pid_t child = Spawn([&] {
        HANDLE theirs = create();
        if (theirs == nullptr)
            return 2;
        // A zero timeout makes the child answer at once, without blocking on the parent's hold.
        const DWORD waited = WaitForSingleObject(theirs, 0);
        return waited == WAIT_TIMEOUT ? 0 : waited == WAIT_OBJECT_0 ? 1 : 2;
    });
    return ExitCodeOf(child);
}

// A closed handle leaves its lock file open for this process's next handle of the name,
// which takes it only while the path still names that file.
TEST_F(SemaphoreTest, TheNextHandleLocksTheFileThePathNamesNow)
{
    const std::string path = LockFile(name_);
    const std::string target = LockFile(name_ + "-target");
    std::ofstream(target) << "";
    const struct {
        const char* change;
        std::function<void()> make;
        bool opens;
        DWORD lastError;
    } cases[] = {
        {"replaced by another file",
         [&] {
             std::filesystem::remove(path);
             std::ofstream(path) << "";
         },
         true, ERROR_ALREADY_EXISTS},
        {"removed", [&] { std::filesystem::remove(path); }, true, ERROR_SUCCESS},
        {"replaced by a link",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_symlink(target, path);
         },
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Leaves the lock file open in this process for the next handle of the name.
        ASSERT_TRUE(CloseHandle(Create()));
        c.make();
        ::testing::internal::CaptureStderr();  // a refused link is said
        // After "replaced by another file" the path exists, hence ERROR_ALREADY_EXISTS. After
        // "removed" the file is made anew, so the last error is ERROR_SUCCESS.
        HANDLE next = Create();
        const DWORD lastError = GetLastError();
        ::testing::internal::GetCapturedStderr();
        if (!c.opens) {
            EXPECT_EQ(next, nullptr);
            std::filesystem::remove(path);
            continue;
        }
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(lastError, c.lastError);
        ASSERT_EQ(WaitForSingleObject(next, 0), WAIT_OBJECT_0);
        // The child locks whatever the path names. Finding it held shows the parent locked the new
        // file, not the one kept open.
        EXPECT_EQ(ChildFindsItHeld([this] { return Create(); }), 0) << "the file locked is no longer at the path";
        EXPECT_TRUE(ReleaseSemaphore(next, 1, nullptr));
        CloseHandle(next);
    }
    ::unlink(target.c_str());
}

// A forked child neither locks through the lock file its parent kept open (its lock
// would stay on the parent's open file after it ends) nor drops its parent's lock when
// it closes a handle it inherited.
TEST_F(SemaphoreTest, AForkedChildNeitherSharesNorDropsItsParentsLock)
{
    ASSERT_TRUE(CloseHandle(Create()));  // its file is kept open for this process's next handle
    // The child must find it free, so it did not reuse the parent's kept open file.
    ASSERT_EQ(ChildFindsItHeld([this] { return Create(); }), 1);  // and ends without releasing it
    HANDLE kept = Create();
    HANDLE mine = Create();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(mine, nullptr);
    // The child has ended without a release. Getting the lock shows its lock did not stay on this
    // process's file.
    ASSERT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0) << "the child's lock stayed on this process's file";
    CloseHandle(kept);

    // The child closes its inherited copy of mine while this process still holds through it.
    const pid_t closer = Spawn([mine] { return CloseHandle(mine) ? 0 : 1; });
    EXPECT_EQ(ExitCodeOf(closer), 0);
    EXPECT_EQ(ChildFindsItHeld([this] { return Create(); }), 0) << "a child's close of its copy dropped the lock";
    EXPECT_TRUE(ReleaseSemaphore(mine, 1, nullptr));
    CloseHandle(mine);
}

TEST_F(SemaphoreTest, BadArgumentsAndHandles)
{
    // An initial count above the maximum is refused.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 2, 1, name_.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 0, name_.c_str()), nullptr);
    // 0x4242 was never returned by CreateSemaphoreA.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x4242), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseSemaphore(nullptr, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SemaphoreTest, AWaitWithATimeOutGivesUpInTime)
{
    HANDLE holder = Create();
    HANDLE waiter = Create();
    ASSERT_EQ(WaitForSingleObject(holder, INFINITE), WAIT_OBJECT_0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(waiter, 100), WAIT_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - start;
    // Gives up no earlier than the timeout and well before a wait with no end.
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::seconds(2));
    ReleaseSemaphore(holder, 1, nullptr);
    CloseHandle(holder);
    CloseHandle(waiter);
}

// A lock another process holds is said, with its file, under LUMO_DEBUG only.
TEST_F(SemaphoreTest, AWaitThatEndsWithoutTheLockSaysWhoseFile)
{
    HANDLE held = Create();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(WaitForSingleObject(held, 0), WAIT_OBJECT_0);
    auto waitInAnotherProcess = [this] {
        HANDLE mine = Create();
        WaitForSingleObject(mine, 20);
        CloseHandle(mine);
    };
    // With "1" the child's standard error names the lock file and the 20 ms wait. With nullptr it
    // stays empty, as checked below.
    const std::string said = platform::testing::StderrOfChild("1", waitInAnotherProcess);
    const std::string line = "lumo: " + LockFile(name_) + ": not had within 20 ms: another process holds it\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(platform::testing::StderrOfChild(nullptr, waitInAnotherProcess), "");
    ReleaseSemaphore(held, 1, nullptr);
    CloseHandle(held);
}

}  // namespace
