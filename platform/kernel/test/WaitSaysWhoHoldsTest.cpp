// With LUMO_DEBUG, a wait without end for a named semaphore that another process holds
// says once, after about 2 s, which process holds it, and goes on waiting: it has the lock
// when the holder lets it go or is killed, never before.
#include "LockHolderProcess.h"

#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using platform::testing::LockHolderProcess;

constexpr uid_t kOtherUser = 65534;
// A loaded machine may be slow to schedule the waiter; the line comes after 2 s, well within this.
constexpr auto kLongestWait = std::chrono::seconds(60);

// A child that waits without end for the named semaphore with LUMO_DEBUG on, its standard
// error kept for the test; it ends with 0 once it had the semaphore. Killed and reaped with
// the object.
class WaiterProcess {
public:
    explicit WaiterProcess(const std::string& name)
    {
        int stderrEnds[2];
        if (::pipe(stderrEnds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(stderrEnds[0]);
            ::dup2(stderrEnds[1], STDERR_FILENO);
            ::close(stderrEnds[1]);
            ::setenv("LUMO_DEBUG", "1", 1);
            HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, name.c_str());
            const bool had = semaphore != nullptr && WaitForSingleObject(semaphore, INFINITE) == WAIT_OBJECT_0;
            ::_exit(had && ReleaseSemaphore(semaphore, 1, nullptr) ? 0 : 1);
        }
        ::close(stderrEnds[1]);
        stderr_ = stderrEnds[0];
    }
    ~WaiterProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stderr_ >= 0)
            ::close(stderr_);
    }
    WaiterProcess(const WaiterProcess&) = delete;
    WaiterProcess& operator=(const WaiterProcess&) = delete;

    // Reads standard error until a whole line holds `part` (true), or until the deadline or its end.
    bool ReadLineWith(const std::string& part, Clock::time_point deadline)
    {
        for (;;) {
            const size_t at = said_.find(part);
            if (at != std::string::npos && said_.find('\n', at) != std::string::npos)
                return true;
            if (!ReadSome(deadline))
                return false;
        }
        return true;
    }

    // Whether it still waits.
    bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

    // Its exit code once it ended (all of its standard error read), or nothing by the deadline.
    std::optional<int> Ended(Clock::time_point deadline)
    {
        while (ReadSome(deadline)) {
        }
        int status = 0;
        if (pid_ <= 0 || Clock::now() >= deadline || ::waitpid(pid_, &status, 0) != pid_)
            return std::nullopt;
        pid_ = 0;
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }

    const std::string& Said() const { return said_; }

private:
    // False at the end of its standard error or at the deadline.
    bool ReadSome(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{stderr_, POLLIN, 0};
        if (stderr_ < 0 || left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(stderr_, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        said_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int stderr_ = -1;
    std::string said_;
};

struct Case {
    const char* name;
    bool otherUser;   // the holder runs as another user
    bool killHolder;  // the holder is killed instead of letting go
};

const Case kCases[] = {
    {"ThisUsersHolderLetsGo", false, false},
    {"ThisUsersHolderIsKilled", false, true},
    {"AnotherUsersHolderLetsGo", true, false},
};

void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

class WaitSaysWhoHolds : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { ::unlink(platform::SemaphoreLockFile(name_).c_str()); }

    std::string name_ = "kernel-test-" + std::to_string(::getpid()) + "-" + GetParam().name;
};

TEST_P(WaitSaysWhoHolds, AfterTwoSecondsOnceAndTheWaitGoesOn)
{
    if (GetParam().otherUser && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the holder as another user";
    const uid_t holderUser = GetParam().otherUser ? kOtherUser : ::getuid();
    LockHolderProcess holder(
        [name = name_] {
            HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, name.c_str());
            return semaphore != nullptr && WaitForSingleObject(semaphore, INFINITE) == WAIT_OBJECT_0;
        },
        GetParam().otherUser ? std::optional<uid_t>(kOtherUser) : std::nullopt);
    ASSERT_TRUE(holder.Holds());

    const Clock::time_point started = Clock::now();
    WaiterProcess waiter(name_);
    const std::string line = "lumo: " + platform::SemaphoreLockFile(name_) +
                             ": not had after 2 s, still waiting: held by " +
                             platform::testing::DescribedHolder(holder.Pid(), holderUser) + "\n";
    ASSERT_TRUE(waiter.ReadLineWith("not had after", started + kLongestWait)) << waiter.Said();
    EXPECT_GE(Clock::now() - started, std::chrono::seconds(2)) << waiter.Said();
    EXPECT_NE(waiter.Said().find(line), std::string::npos) << waiter.Said();

    // It still waits, and has the lock once the holder is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(waiter.Running());
    if (GetParam().killHolder)
        holder.Kill();
    else
        EXPECT_TRUE(holder.Release());
    EXPECT_EQ(waiter.Ended(Clock::now() + kLongestWait), 0) << waiter.Said();
    const std::string& said = waiter.Said();
    EXPECT_EQ(said.find("not had after"), said.rfind("not had after")) << "said more than once: " << said;
}

INSTANTIATE_TEST_SUITE_P(Holders, WaitSaysWhoHolds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
