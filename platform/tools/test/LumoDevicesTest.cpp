// lumo-devices --verbose says whether the key's lock "ex_sim" is held and by which process,
// after its device lines, which keep their shape. Each case runs on a /tmp and /run of its
// own (a mount namespace; a user namespace where the test is not root), so the machine's key
// lock is never touched; where none can be made the case is skipped.
#include "FreshTmp.h"
#include "LockHolderProcess.h"

#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCannotIsolate = 77;
constexpr uid_t kOtherUser = 65534;
constexpr const char* kKeyLockInTmp = "/tmp/lumo-sem-ex_sim.lock";
constexpr const char* kKeyLockInRun = "/run/lumo/lumo-sem-ex_sim.lock";

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    return static_cast<bool>(file << text << std::flush);
}

// A /tmp and a /run of this process's own, /run/lock as Debian makes it; as root, or in a user
// namespace of its own as root there.
bool Isolate()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const bool namespaces = uid == 0 ? ::unshare(CLONE_NEWNS) == 0
                                     : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                                           WriteFile("/proc/self/setgroups", "deny") &&
                                           WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                                           WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    if (!namespaces)
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && platform::testing::MountFreshTmp() &&
           ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") == 0 &&
           ::mkdir("/run/lock", 01777) == 0 && ::chmod("/run/lock", 01777) == 0;
}

// Standard output of lumo-devices with these options, its standard error thrown away.
std::string LumoDevicesSays(const std::vector<const char*>& options)
{
    int out[2];
    if (::pipe(out) != 0)
        return "[no pipe]";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<const char*> argv{LUMO_DEVICES_PROGRAM};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(nullptr);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += "[lumo-devices did not end with 0]";
    return said;
}

enum class Setup { NoLockFile, FreeLockFile, HeldByThisUser, HeldByAnotherUserInRunLumo, ALink };

// In the isolated child: the case's lock, then what lumo-devices says, with --verbose and
// without, each ended by a line "--"; first a line "<holder's pid> <its uid>" (0 0 for none).
std::string CaseInIsolation(Setup setup)
{
    auto takeKeyLock = [] {
        HANDLE lock = CreateSemaphoreA(nullptr, 1, 1, "ex_sim");
        return lock != nullptr && WaitForSingleObject(lock, INFINITE) == WAIT_OBJECT_0;
    };
    std::optional<platform::testing::LockHolderProcess> holder;
    uid_t holderUid = 0;
    switch (setup) {
    case Setup::NoLockFile: break;
    case Setup::FreeLockFile:
        if (HANDLE lock = CreateSemaphoreA(nullptr, 1, 1, "ex_sim"))
            CloseHandle(lock);
        break;
    case Setup::HeldByThisUser:
        holder.emplace(takeKeyLock);
        holderUid = ::getuid();
        break;
    case Setup::HeldByAnotherUserInRunLumo: {
        // As the package makes it: root's folder, the key's lock root's and read-only for users.
        const int fd = ::mkdir("/run/lumo", 0755) == 0 ? ::open(kKeyLockInRun, O_CREAT | O_EXCL | O_RDONLY, 0644) : -1;
        if (fd < 0)
            return "[no /run/lumo]";
        ::close(fd);
        holder.emplace(takeKeyLock, kOtherUser);
        holderUid = kOtherUser;
        break;
    }
    case Setup::ALink:
        if (::symlink("/tmp/elsewhere", kKeyLockInTmp) != 0)
            return "[no link]";
        break;
    }
    if (holder && !holder->Holds())
        return "[the holder did not take the lock]";
    std::string said = std::to_string(holder ? holder->Pid() : 0) + " " + std::to_string(holderUid) + "\n";
    said += LumoDevicesSays({"--verbose"}) + "--\n";
    said += LumoDevicesSays({}) + "--\n";
    return said;
}

// Runs the case in a child of its own and gives back what it said; nothing where no
// namespace could be made.
std::optional<std::string> RunIsolated(Setup setup)
{
    int said[2];
    if (::pipe(said) != 0)
        return "[no pipe]";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        if (!Isolate())
            ::_exit(kCannotIsolate);
        const std::string text = CaseInIsolation(setup);
        ::_exit(::write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(said[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(said[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(said[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return text + "[the case's child did not end cleanly]";
    if (WEXITSTATUS(status) == kCannotIsolate)
        return std::nullopt;
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Case {
    const char* name;
    Setup setup;
    const char* file;
    const char* said;  // after "The key lock "ex_sim" (<file>): "; "@" stands for the holder
    bool cannotBeHad;  // lumo-devices then says its line that the lock cannot be had
};

const Case kCases[] = {
    {"NoLockFileYet", Setup::NoLockFile, kKeyLockInTmp, "the lock file does not exist yet", false},
    {"Free", Setup::FreeLockFile, kKeyLockInTmp, "free", false},
    {"HeldByThisUser", Setup::HeldByThisUser, kKeyLockInTmp, "held by @; every key program waits until it lets go",
     false},
    {"HeldByAnotherUserInRunLumo", Setup::HeldByAnotherUserInRunLumo, kKeyLockInRun,
     "held by @; every key program waits until it lets go", false},
    {"ALink", Setup::ALink, kKeyLockInTmp, "who holds it cannot be read: it is a link (only a regular file is taken)",
     true},
};

void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

// Whether a line is the summary "<n> HID device(s), <m> key(s) that can be opened".
bool IsSummaryLine(const std::string& line)
{
    size_t at = 0;
    auto number = [&] {
        const size_t start = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        return at > start;
    };
    auto text = [&](std::string_view expected) {
        if (line.compare(at, expected.size(), expected) != 0)
            return false;
        at += expected.size();
        return true;
    };
    return number() && text(" HID device(s), ") && number() && text(" key(s) that can be opened") && at == line.size();
}

class LumoDevicesKeyLock : public ::testing::TestWithParam<Case> {};

TEST_P(LumoDevicesKeyLock, VerboseSaysWhoHoldsItAfterTheDeviceLines)
{
    if (GetParam().setup == Setup::HeldByAnotherUserInRunLumo && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the holder as another user";
    const std::optional<std::string> ran = RunIsolated(GetParam().setup);
    if (!ran)
        GTEST_SKIP() << "no mount namespace (nor user namespace) here";
    const std::vector<std::string> lines = Lines(*ran);
    ASSERT_GE(lines.size(), 1u) << *ran;
    pid_t holderPid = 0;
    uid_t holderUid = 0;
    ASSERT_TRUE(static_cast<bool>(std::istringstream(lines[0]) >> holderPid >> holderUid)) << *ran;

    std::string said = GetParam().said;
    if (const size_t at = said.find('@'); at != std::string::npos)
        said.replace(at, 1, platform::testing::DescribedHolder(holderPid, holderUid));
    std::vector<std::string> expected{"path                                             vendor product feature kind"};
    // Without devices the summary line follows the header; devices of this machine are
    // taken as they come, in the same shape.
    const std::string lockLine = std::string("The key lock \"ex_sim\" (") + GetParam().file + "): " + said;
    const std::string cannotBeHad = std::string("The key lock \"ex_sim\" (") + GetParam().file + ") cannot be had";

    // With --verbose, then without: the same lines but the holder's.
    size_t at = 1;
    for (const bool verbose : {true, false}) {
        ASSERT_LT(at, lines.size()) << *ran;
        EXPECT_EQ(lines[at], expected[0]) << *ran;
        while (at < lines.size() && !IsSummaryLine(lines[at]) && lines[at] != "--")
            ++at;
        ASSERT_LT(at + 1, lines.size()) << *ran;
        ++at;
        if (verbose) {
            EXPECT_EQ(lines[at++], lockLine) << *ran;
        }
        if (GetParam().cannotBeHad) {
            EXPECT_EQ(lines[at++].rfind(cannotBeHad, 0), 0u) << *ran;
        }
        for (; at < lines.size() && lines[at] != "--"; ++at)
            EXPECT_EQ(lines[at].rfind("The key lock", 0), std::string::npos) << *ran;
        ++at;
    }
}

INSTANTIATE_TEST_SUITE_P(KeyLock, LumoDevicesKeyLock, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
