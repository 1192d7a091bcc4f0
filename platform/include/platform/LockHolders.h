// Who holds a lock file's flock: the processes /proc/locks names for its inode, with their
// user and command name where the system lets them be read. Only looks: it never takes
// the lock nor waits for it. A named semaphore's lock file is SemaphoreLockFile's (device.h).
#pragma once

#include <platform/kernel.h>

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// One flock line of /proc/locks, e.g. "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"
// (the file system's device major:minor in hex, the inode decimal). A line with "->" after
// its number is a process blocked on that lock, waiting for it, not holding it.
struct FlockLine {
    pid_t pid = 0;  // 0: a process not visible in this pid namespace, or one that ended
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    bool waiting = false;
};

// The line's flock; nothing for another kind of lock (POSIX, OFDLCK, LEASE, ...) or a line
// that cannot be read.
LUMO_EXPORT std::optional<FlockLine> ParseFlockLine(const std::string& line);

// The processes that hold an flock on that inode, as a text of /proc/locks names them: each
// once, in the order of the text; waiters are none of them.
LUMO_EXPORT std::vector<pid_t> FlockHolderPids(const std::string& locks, unsigned major, unsigned minor,
                                               unsigned long long inode);

// A process that holds a lock, each field only where it could be read.
struct LockHolder {
    pid_t pid = 0;
    std::optional<uid_t> uid;  // the real uid of /proc/PID/status, else the owner of /proc/PID
    std::string userName;      // the uid's name in the password file, when it has one
    std::string command;       // /proc/PID/comm
    std::string unreadable;    // what could not be read and why; empty when nothing is missing
};

struct LockHolders {
    enum class State {
        Free,        // the file exists and no process holds an flock on it
        Held,        // holders lists who
        NoFile,      // the lock file does not exist (yet)
        Unreadable,  // why says what could not be read: the file, or /proc/locks
    };
    State state = State::Free;
    std::vector<LockHolder> holders;
    std::string why;
};

// Who holds an flock on the file of that device and inode (of stat(2)).
LUMO_EXPORT LockHolders LockHoldersOf(dev_t device, ino_t inode);
// The same for the file at a path; a link is not followed (no lock file is a link).
LUMO_EXPORT LockHolders LockHoldersOfFile(const std::string& path);

// "process 4242 (user alice, uid 1000, command UpateLumoData)", with what could not be read.
LUMO_EXPORT std::string DescribeLockHolder(const LockHolder& holder);
// "held by process 4242 (...)" (and ", process ..." for each more), "free",
// "the lock file does not exist yet", or "who holds it cannot be read: <why>".
LUMO_EXPORT std::string DescribeLockHolders(const LockHolders& holders);

}  // namespace platform
