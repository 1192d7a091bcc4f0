// Who holds a lock file's flock, from /proc/locks and each holder's /proc/PID. Any user may
// read /proc/locks; another user's /proc/PID may be hidden (hidepid) or gone by the time it
// is read, so each field is given where it could be read and the rest says why not.
#include <platform/LockHolders.h>
#include <platform/RegularFile.h>
#include <platform/debug.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>
#include <system_error>

namespace platform {

namespace {

constexpr const char* kLocksFile = "/proc/locks";
constexpr size_t kMostLocksText = 64u << 20;  // a machine with a million locks
constexpr size_t kMostProcessFile = 64u << 10;

// The whole of text as a number of that base: no sign, no space, nothing left over.
template <class Number> bool ParseNumber(const std::string& text, int base, Number& number)
{
    const char* end = text.data() + text.size();
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return false;
    const auto [stop, error] = std::from_chars(text.data(), end, number, base);
    return error == std::errc() && stop == end;
}

// "fd:01:5678": the device's major and minor in hex, the inode in decimal.
bool ParseFileField(const std::string& field, FlockLine& line)
{
    const size_t first = field.find(':');
    const size_t second = first == std::string::npos ? first : field.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    return ParseNumber(field.substr(0, first), 16, line.major) &&
           ParseNumber(field.substr(first + 1, second - first - 1), 16, line.minor) &&
           ParseNumber(field.substr(second + 1), 10, line.inode);
}

std::string ProcessFolder(pid_t pid) { return "/proc/" + std::to_string(pid); }

// Why a file of /proc/PID could not be read. A process folder that is not there is either
// gone or hidden from this user (hidepid=invisible): signal 0 tells which, sending nothing.
std::string WhyUnreadable(const std::string& path, int error, pid_t pid)
{
    if (error == ENOENT) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return "the process has ended (one it started keeps the lock's file open)";
        return ProcessFolder(pid) + " is hidden from this user";
    }
    return path + ": " + ErrnoText(error);
}

// The real uid on the "Uid:" line of /proc/PID/status.
bool ParseStatusUid(const std::string& status, uid_t& uid)
{
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(4));
        std::string real;
        return static_cast<bool>(fields >> real) && ParseNumber(real, 10, uid);
    }
    return false;
}

// The uid's name in the password file; empty when it has none or it cannot be read.
std::string UserName(uid_t uid)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024, '\0');
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr && found->pw_name != nullptr ? found->pw_name : "";
    }
}

LockHolder ReadHolder(pid_t pid)
{
    LockHolder holder;
    holder.pid = pid;
    if (pid <= 0) {
        holder.unreadable = "its id, user and command cannot be read: /proc/locks gives none (a process of another "
                            "pid namespace, or one that has ended)";
        return holder;
    }
    const std::string folder = ProcessFolder(pid);
    std::string whyNoUser, whyNoCommand;

    std::string status;
    uid_t uid = 0;
    const bool statusRead = detail::ReadRegularFile(folder + "/status", kMostProcessFile, status);
    const int statusError = errno;
    struct stat info {};
    if (statusRead && ParseStatusUid(status, uid))
        holder.uid = uid;
    else if (::stat(folder.c_str(), &info) == 0)
        holder.uid = info.st_uid;  // whose process it is, as /proc shows it
    else if (statusRead)
        whyNoUser = folder + "/status has no Uid line";
    else
        whyNoUser = WhyUnreadable(folder + "/status", statusError, pid);
    if (holder.uid)
        holder.userName = UserName(*holder.uid);

    std::string command;
    if (detail::ReadRegularFile(folder + "/comm", kMostProcessFile, command)) {
        while (!command.empty() && command.back() == '\n')
            command.pop_back();
        holder.command = command;
    } else {
        whyNoCommand = WhyUnreadable(folder + "/comm", errno, pid);
    }

    if (!whyNoUser.empty() && whyNoUser == whyNoCommand)
        holder.unreadable = "its user and command cannot be read: " + whyNoUser;
    else if (!whyNoUser.empty() && !whyNoCommand.empty())
        holder.unreadable = "its user cannot be read: " + whyNoUser + "; its command cannot be read: " + whyNoCommand;
    else if (!whyNoUser.empty())
        holder.unreadable = "its user cannot be read: " + whyNoUser;
    else if (!whyNoCommand.empty())
        holder.unreadable = "its command cannot be read: " + whyNoCommand;
    return holder;
}

}  // namespace

std::optional<FlockLine> ParseFlockLine(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    // "<id>:", then "->" on a waiter's line, then FLOCK ADVISORY WRITE|READ <pid> <file> <start> <end>.
    if (fields.empty() || fields[0].size() < 2 || fields[0].back() != ':')
        return std::nullopt;
    unsigned long long id = 0;
    if (!ParseNumber(fields[0].substr(0, fields[0].size() - 1), 10, id))
        return std::nullopt;
    FlockLine line;
    size_t at = 1;
    if (at < fields.size() && fields[at] == "->") {
        line.waiting = true;
        ++at;
    }
    if (fields.size() < at + 5 || fields[at] != "FLOCK" || (fields[at + 2] != "WRITE" && fields[at + 2] != "READ"))
        return std::nullopt;
    if (!ParseNumber(fields[at + 3], 10, line.pid) || !ParseFileField(fields[at + 4], line))
        return std::nullopt;
    return line;
}

std::vector<pid_t> FlockHolderPids(const std::string& locks, unsigned major, unsigned minor, unsigned long long inode)
{
    std::vector<pid_t> pids;
    std::istringstream lines(locks);
    for (std::string text; std::getline(lines, text);) {
        const std::optional<FlockLine> line = ParseFlockLine(text);
        if (!line || line->waiting || line->major != major || line->minor != minor || line->inode != inode)
            continue;
        if (std::find(pids.begin(), pids.end(), line->pid) == pids.end())
            pids.push_back(line->pid);
    }
    return pids;
}

LockHolders LockHoldersOf(dev_t device, ino_t inode)
{
    LockHolders result;
    std::string locks;
    if (!detail::ReadRegularFile(kLocksFile, kMostLocksText, locks)) {
        result.state = LockHolders::State::Unreadable;
        result.why = std::string(kLocksFile) + ": " + ErrnoText(errno);
        return result;
    }
    // /proc/locks names the file system's device, which stat gives as st_dev on the file
    // systems the lock files live on (tmpfs, ext4).
    for (pid_t pid : FlockHolderPids(locks, major(device), minor(device), inode))
        result.holders.push_back(ReadHolder(pid));
    result.state = result.holders.empty() ? LockHolders::State::Free : LockHolders::State::Held;
    return result;
}

LockHolders LockHoldersOfFile(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        LockHolders result;
        result.state = errno == ENOENT ? LockHolders::State::NoFile : LockHolders::State::Unreadable;
        result.why = "lstat failed: " + ErrnoText(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        LockHolders result;
        result.state = LockHolders::State::Unreadable;
        result.why = S_ISLNK(info.st_mode) ? "it is a link (only a regular file is taken)"
                                           : "it is not a regular file (only a regular file is taken)";
        return result;
    }
    return LockHoldersOf(info.st_dev, info.st_ino);
}

std::string DescribeLockHolder(const LockHolder& holder)
{
    if (holder.pid <= 0)
        return "a process (" + holder.unreadable + ")";
    std::string known;
    auto add = [&known](const std::string& part) { known += (known.empty() ? "" : ", ") + part; };
    if (!holder.userName.empty())
        add("user " + holder.userName);
    if (holder.uid)
        add("uid " + std::to_string(*holder.uid));
    if (!holder.command.empty())
        add("command " + holder.command);
    if (!holder.unreadable.empty())
        known += (known.empty() ? "" : "; ") + holder.unreadable;
    return "process " + std::to_string(holder.pid) + " (" + known + ")";
}

std::string DescribeLockHolders(const LockHolders& holders)
{
    switch (holders.state) {
    case LockHolders::State::Free: return "free";
    case LockHolders::State::NoFile: return "the lock file does not exist yet";
    case LockHolders::State::Unreadable: return "who holds it cannot be read: " + holders.why;
    case LockHolders::State::Held: break;
    }
    std::string said = "held by ";
    for (size_t i = 0; i < holders.holders.size(); ++i)
        said += (i == 0 ? "" : " and ") + DescribeLockHolder(holders.holders[i]);
    return said;
}

}  // namespace platform
