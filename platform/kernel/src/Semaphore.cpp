// Named semaphores as advisory file locks.
//
// A named semaphore of count 1 is an flock(2) on a lock file lumo-sem-<name>.lock. The
// package makes two lock folders (packaging/lumo-key.tmpfiles, at boot):
//   /run/lumo       root's alone, with the key's lock file in it (root's, read-only for
//                   the others: flock needs only read access), so no user can put a file
//                   of their own in its place, write to it or fill /run;
//   /run/lock/lumo  on the small lock tmpfs, open to every user (sticky), for the lock
//                   files of the other names.
// A name's lock file is the one in /run/lumo when the package made it there, else the
// one in /run/lock/lumo, else, where the package is not installed, the one in /tmp. The
// lock excludes every process of the machine, whatever user runs it, and the kernel drops
// it when its holder ends in any way (a crash, SIGKILL), so the next waiter goes on;
// a POSIX named semaphore would stay taken for ever after such an end. Each handle is
// its own open file description, so two handles exclude each other even inside one
// process. Within one handle, threads queue on the handle's own state. A closed
// handle's lock file stays open for the process's next handle of that name (see
// KeptLockFiles), never shared by two handles nor with a forked child.
#include "ForkFresh.h"
#include "HandleTable.h"

#include <platform/LockHolders.h>
#include <platform/ProcessId.h>
#include <platform/UniqueHandle.h>
#include <platform/debug.h>
#include <platform/device.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace platform::detail {

namespace {

constexpr const char* kKeyLockFolder = "/run/lumo";
constexpr const char* kSharedLockFolder = "/run/lock/lumo";
constexpr const char* kFallbackLockFolder = "/tmp";
// The one lock file the package makes in kKeyLockFolder (packaging/lumo-key.tmpfiles).
constexpr const char* kKeyLockLeaf = "lumo-sem-ex_sim.lock";

// Whether a lock folder of the package's can be used: it must be a folder of root's
// (only root can then replace it), and one that other users may write to must be
// sticky, so that no one removes or replaces another's lock file. The reason is text
// that costs nothing to make; Why() words it for the debug output.
struct FolderCheck {
    bool missing = false;
    const char* unfit = nullptr;  // why it cannot be used; none when it can
    int error = 0;                // lstat's, when it failed otherwise

    bool Fit() const { return unfit == nullptr; }
    std::string Why() const { return error != 0 ? unfit + ErrnoText(error) : unfit; }
};

FolderCheck CheckFolder(const char* folder, bool othersMayWrite)
{
    struct stat info {};
    if (::lstat(folder, &info) != 0)
        return errno == ENOENT ? FolderCheck{true, "the package's lock folder is not installed"}
                               : FolderCheck{false, "lstat failed: ", errno};
    if (!S_ISDIR(info.st_mode))
        return {false, "not a folder"};
    if (info.st_uid != 0)
        return {false, "not root's folder"};
    const bool writable = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (writable && !othersMayWrite)
        return {false, "other users may write to it (the package makes it root's alone)"};
    if (writable && (info.st_mode & S_ISVTX) == 0)
        return {false, "other users may write to it and it is not sticky"};
    return {};
}

// The folder for the lock files the package did not make: its shared one, else /tmp.
const char* FolderForOtherNames(const FolderCheck& shared)
{
    return shared.Fit() ? kSharedLockFolder : kFallbackLockFolder;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Says how the lock folders stand (debug output only), once and again when that
// changes: a folder of the package's that cannot be used and where the lock files go
// instead, and a fit /run/lumo without the key's lock and where that lock goes instead.
void SayLockFolders()
{
    const FolderCheck key = CheckFolder(kKeyLockFolder, false);
    const FolderCheck shared = CheckFolder(kSharedLockFolder, true);
    const std::string folder = FolderForOtherNames(shared);
    if (!key.Fit())
        DebugLogOnChange(kKeyLockFolder, key.Why() + "; lock files go to " + folder);
    else if (!Exists(std::string(kKeyLockFolder) + "/" + kKeyLockLeaf))
        DebugLogOnChange(kKeyLockFolder, std::string("the key's lock file ") + kKeyLockLeaf +
                                             " is missing (the package makes it); the key's lock goes to " + folder +
                                             "/" + kKeyLockLeaf);
    else
        DebugLogOnChange(kKeyLockFolder, "");
    // Without the package both folders are missing: the line above says it.
    if (!shared.Fit() && (key.Fit() || !shared.missing))
        DebugLogOnChange(kSharedLockFolder, shared.Why() + "; the lock files of other names go to " + folder);
    else
        DebugLogOnChange(kSharedLockFolder, "");
}

// Says once on standard error why a lock file cannot be used: every key program then
// reports no key, and this names the file that is the cause.
void SayLockRefused(const std::string& path, const std::string& why)
{
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(path + why).second)
        std::fprintf(stderr, "lumo: the lock file %s cannot be used: %s\n", path.c_str(), why.c_str());
}

// Names become file names: bytes other than letters, digits, '-', '_' and '.' are
// written as %XX, so no two names share a file and none leaves the folder. The
// platform's namespace prefixes name the same machine-wide object here.
std::string LockFileLeaf(std::string name)
{
    for (const char* prefix : {"Global\\", "Local\\"})
        if (name.rfind(prefix, 0) == 0)
            name.erase(0, std::char_traits<char>::length(prefix));
    static const char digits[] = "0123456789ABCDEF";
    std::string file = "lumo-sem-";
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        if (plain) {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += digits[c >> 4];
            file += digits[c & 0xF];
        }
    }
    return file + ".lock";
}

// Whether path is leaf's file in the folder.
bool IsInFolder(std::string_view path, std::string_view folder, std::string_view leaf)
{
    return path.size() == folder.size() + 1 + leaf.size() && path.substr(0, folder.size()) == folder &&
           path[folder.size()] == '/' && path.substr(folder.size() + 1) == leaf;
}

// The lock file of a leaf: the package's in /run/lumo when it made one of that name
// there (and the folder is fit), else one in the folder for the other names. A name
// with no file in /run/lumo, as most have, costs no look at that folder.
std::string LockFileName(const std::string& leaf)
{
    if (DebugEnabled())
        SayLockFolders();
    std::string inKeyFolder = std::string(kKeyLockFolder) + "/" + leaf;
    if (Exists(inKeyFolder) && CheckFolder(kKeyLockFolder, false).Fit())
        return inKeyFolder;
    return std::string(FolderForOtherNames(CheckFolder(kSharedLockFolder, true))) + "/" + leaf;
}

// Opens the lock file for locking (read access is enough for flock). An existing file
// is opened without O_CREAT: in a sticky folder, fs.protected_regular refuses O_CREAT on
// a file another user owns. Only a missing file is created, readable by everyone and
// writable by its owner alone (no one else needs to write to it).
int OpenLockFile(const std::string& path, bool& existed)
{
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), kFlags);
        if (fd >= 0) {
            existed = true;
            return fd;
        }
        if (errno != ENOENT)
            return -1;
        fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::fchmod(fd, 0644);  // the umask must not keep other users out
            existed = false;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        // Another process created it in between: open that one.
    }
    errno = EAGAIN;
    return -1;
}

// A named semaphore's lock file, open. A closed handle of this process leaves it open
// for the next handle of the same name (KeptLockFiles): a key command that makes its
// own handle of "ex_sim" then opens, checks and closes no file, only looks that its
// path still names the same file (and, outside /run/lumo, that the lock folders still
// give that path).
struct LockFile {
    std::string leaf;  // of LockFileLeaf, what a name is looked for by
    std::string path;
    platform::UniqueHandle<platform::FileDescriptorTraits> fd;
    dev_t device = 0;
    ino_t inode = 0;
};

// The lock files kept, a few at most. Each is open on a handle of its own (two handles
// open at once never share one), and only in the process that opened it: a forked
// child closes what it inherited here (ForkFresh), so it never locks its parent's open
// file description.
struct KeptLockFiles {
    std::array<LockFile, 4> files;  // the files kept at the front, the one kept longest first
};

// The file kept for that leaf, taken out; false when there is none.
bool TakeKept(const std::string& leaf, LockFile& taken)
{
    auto kept = ForkFresh<KeptLockFiles>::Hold();
    auto& files = kept->files;
    const auto found =
        std::find_if(files.begin(), files.end(), [&](const LockFile& file) { return file.fd && file.leaf == leaf; });
    if (found == files.end())
        return false;
    taken = std::move(*found);
    std::move(found + 1, files.end(), found);
    files.back() = LockFile{};
    return true;
}

// Keeps a file; when every place is taken, the one kept longest is closed for it.
void Keep(LockFile&& given) noexcept
{
    auto kept = ForkFresh<KeptLockFiles>::Hold();
    auto& files = kept->files;
    auto place = std::find_if(files.begin(), files.end(), [](const LockFile& file) { return !file.fd; });
    if (place == files.end()) {
        std::move(files.begin() + 1, files.end(), files.begin());
        place = files.end() - 1;
    }
    *place = std::move(given);
}

// The kept lock file for a name, when it is still the file its name resolves to: still
// the file at its path (not removed, replaced or made a link since: lstat names its
// inode, which no other file can have while it is open here), and its path still the
// one LockFileName gives. A file found in /run/lumo is what a name resolves to first,
// and only root changes that folder: for it the lstat is enough. One in /run/lock/lumo
// or /tmp is no longer the lock once the package's folders change (the key's lock made
// in /run/lumo, /run/lock/lumo made, removed or made unfit), so for it the folders are
// looked at again.
bool TakeKeptLockFile(const std::string& leaf, LockFile& kept)
{
    if (!TakeKept(leaf, kept))
        return false;
    struct stat info {};
    if (::lstat(kept.path.c_str(), &info) == 0 && info.st_dev == kept.device && info.st_ino == kept.inode &&
        (IsInFolder(kept.path, kKeyLockFolder, leaf) || LockFileName(leaf) == kept.path))
        return true;
    kept.fd.reset();
    return false;
}

class Semaphore final : public KernelObject {
public:
    // An unnamed semaphore, private to its handle.
    Semaphore() : KernelObject(ObjectKind::Semaphore) {}
    // A named one: its lock file, open.
    explicit Semaphore(LockFile file)
        : KernelObject(ObjectKind::Semaphore), file_(std::move(file)), owner_(platform::CurrentProcessId())
    {
    }
    ~Semaphore() override
    {
        // A held lock is dropped, as closing would, and the file kept for this process's
        // next handle. A forked child's copy of its parent's handle is only closed: that
        // leaves the parent's lock alone.
        if (file_.fd && owner_ == platform::CurrentProcessId() &&
            (state_ != State::Held || ::flock(file_.fd.get(), LOCK_UN) == 0))
            Keep(std::move(file_));
        // Else the file closes with it, which drops the lock if it is still held.
    }

    DWORD Wait(DWORD milliseconds)
    {
        using Clock = std::chrono::steady_clock;
        const bool forever = milliseconds == INFINITE;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);

        std::unique_lock lock(mutex_);
        auto free = [this] { return state_ == State::Free; };
        if (forever)
            changed_.wait(lock, free);
        else if (!changed_.wait_until(lock, deadline, free))
            return TimedOut(milliseconds, "another thread of this process holds it");
        state_ = State::Taking;
        lock.unlock();

        DWORD result = !file_.fd ? WAIT_OBJECT_0 : TakeFileLock(forever, milliseconds, deadline);

        lock.lock();
        state_ = result == WAIT_OBJECT_0 ? State::Held : State::Free;
        lock.unlock();
        changed_.notify_all();
        return result;
    }

    bool Release()
    {
        std::unique_lock lock(mutex_);
        if (state_ != State::Held) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (file_.fd)
            ::flock(file_.fd.get(), LOCK_UN);
        state_ = State::Free;
        lock.unlock();
        changed_.notify_all();
        return true;
    }

private:
    enum class State { Free, Taking, Held };

    // A wait that ends without the lock, said on the debug output (named semaphores only).
    DWORD TimedOut(DWORD milliseconds, const char* holder) const
    {
        if (file_.fd && DebugEnabled())
            DebugLog(file_.path, "not had within " + std::to_string(milliseconds) + " ms: " + holder);
        return WAIT_TIMEOUT;
    }

    DWORD Failed(int error) const
    {
        DebugCallFailed(file_.path, "flock", error);
        SetLastError(ErrorFromErrno(error));
        return WAIT_FAILED;
    }

    DWORD TakeFileLock(bool forever, DWORD milliseconds, std::chrono::steady_clock::time_point deadline)
    {
        auto block = [this] {
            while (::flock(file_.fd.get(), LOCK_EX) < 0) {
                if (errno != EINTR)
                    return Failed(errno);
            }
            return WAIT_OBJECT_0;
        };
        // A wait without end blocks. With the debug lines on, it polls for its first 2 s
        // instead, then says who holds the lock and blocks as any other.
        const bool sayHolder = forever && DebugEnabled();
        if (forever && !sayHolder)
            return block();
        if (sayHolder)
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // A wait with a time-out polls, waiting a little longer each round.
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (::flock(file_.fd.get(), LOCK_EX | LOCK_NB) == 0)
                return WAIT_OBJECT_0;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return Failed(errno);
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline && sayHolder) {
                DebugLog(file_.path, "not had after 2 s, still waiting: " +
                                         DescribeLockHolders(LockHoldersOf(file_.device, file_.inode)));
                return block();
            }
            if (now >= deadline)
                return TimedOut(milliseconds, "another process holds it");
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(10));
        }
    }

    LockFile file_;  // none for an unnamed semaphore
    pid_t owner_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Free;
};

}  // namespace

}  // namespace platform::detail

namespace platform {

std::string LockFolder() { return detail::FolderForOtherNames(detail::CheckFolder(detail::kSharedLockFolder, true)); }

std::string SemaphoreLockFile(const std::string& name) { return detail::LockFileName(detail::LockFileLeaf(name)); }

}  // namespace platform

using namespace platform::detail;

extern "C" {

HANDLE CreateSemaphoreA(LPVOID, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    // Every semaphore here counts to 1 (the key's lock is binary) and starts free.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        std::shared_ptr<Semaphore> semaphore;
        bool existed = false;
        if (name != nullptr && *name != '\0') {
            LockFile file;
            file.leaf = LockFileLeaf(name);
            if (TakeKeptLockFile(file.leaf, file)) {
                existed = true;
            } else {
                file.path = LockFileName(file.leaf);
                file.fd.reset(OpenLockFile(file.path, existed));
                if (!file.fd) {
                    const int error = errno;
                    SayLockRefused(file.path, error == ELOOP ? "it is a link (only a regular file is taken)"
                                                             : std::strerror(error));
                    SetLastError(platform::ErrorFromErrno(error));
                    return nullptr;
                }
                struct stat info {};
                if (::fstat(file.fd.get(), &info) < 0 || !S_ISREG(info.st_mode)) {
                    file.fd.reset();
                    SayLockRefused(file.path, "it is not a regular file (only a regular file is taken)");
                    SetLastError(ERROR_INVALID_HANDLE);
                    return nullptr;
                }
                file.device = info.st_dev;
                file.inode = info.st_ino;
            }
            semaphore = std::make_shared<Semaphore>(std::move(file));
        } else {
            semaphore = std::make_shared<Semaphore>();
        }
        HANDLE handle = HandleTable::Instance().Insert(std::move(semaphore));
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto semaphore = HandleTable::Instance().FindAs<Semaphore>(handle, ObjectKind::Semaphore);
    if (!semaphore)
        return WAIT_FAILED;
    return semaphore->Wait(milliseconds);
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount)
{
    auto semaphore = HandleTable::Instance().FindAs<Semaphore>(handle, ObjectKind::Semaphore);
    if (!semaphore)
        return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (releaseCount > 1) {  // the count would pass its maximum
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (!semaphore->Release())
        return FALSE;
    if (previousCount != nullptr)
        *previousCount = 0;
    return TRUE;
}

}  // extern "C"
