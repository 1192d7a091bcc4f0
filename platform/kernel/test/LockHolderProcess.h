// A child process that holds a lock for a test: it takes the lock, names itself
// "lumo-holder" (its /proc/PID/comm), becomes another user when asked, and holds the lock
// until the test lets it go, or kills it. The child is killed and reaped with the object,
// on every path of the test.
#pragma once

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace platform::testing {

constexpr const char* kHolderCommand = "lumo-holder";

// What platform::DescribeLockHolder says of a holder of that uid that could be read whole.
inline std::string DescribedHolder(pid_t pid, uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    const std::string user = entry != nullptr ? std::string("user ") + entry->pw_name + ", " : "";
    return "process " + std::to_string(pid) + " (" + user + "uid " + std::to_string(uid) + ", command " +
           kHolderCommand + ")";
}

class LockHolderProcess {
public:
    // take runs in the child and says whether it holds the lock.
    explicit LockHolderProcess(const std::function<bool()>& take, std::optional<uid_t> user = std::nullopt)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(release) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char said = 'h';
            if (!take())
                said = 't';
            else if (::prctl(PR_SET_NAME, kHolderCommand) != 0)
                said = 'n';
            else if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
                said = 'u';
            char byte = 0;
            if (::write(ready[1], &said, 1) == 1 && said == 'h')
                (void)::read(release[0], &byte, 1);  // the lock goes with the process's end
            ::_exit(said == 'h' ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(release[0]);
        ready_ = ready[0];
        release_ = release[1];
    }
    ~LockHolderProcess()
    {
        Kill();
        if (ready_ >= 0)
            ::close(ready_);
        if (release_ >= 0)
            ::close(release_);
    }
    LockHolderProcess(const LockHolderProcess&) = delete;
    LockHolderProcess& operator=(const LockHolderProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // Whether the child holds the lock (as the user asked for), waited for up to 10 s.
    bool Holds()
    {
        if (pid_ <= 0 || ready_ < 0)
            return false;
        pollfd waiting{ready_, POLLIN, 0};
        char said = 0;
        return ::poll(&waiting, 1, 10000) == 1 && ::read(ready_, &said, 1) == 1 && said == 'h';
    }

    // Lets the lock go: the child ends; true when it ended cleanly.
    bool Release()
    {
        char byte = 'r';
        if (pid_ <= 0 || ::write(release_, &byte, 1) != 1)
            return false;
        int status = 0;
        const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = 0;
        return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Ends the child with SIGKILL, as a holder that crashes.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = -1;
    int ready_ = -1;
    int release_ = -1;
};

}  // namespace platform::testing
