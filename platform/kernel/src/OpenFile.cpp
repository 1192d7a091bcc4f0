// CreateFileA: which kind of object a path names, and opening regular files.
#include "Objects.h"
#include <platform/devices/Backends.h>
#include <platform/devices/DeviceNode.h>

#include <platform/debug.h>
#include <platform/syscalls.h>
#include <simwire/Frames.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>

namespace platform::detail {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A drive path is exactly "\\.\X:" (either separator): two separators, a dot, a
// separator, a drive letter and a colon.
bool IsDrivePath(const std::string& path, char& letter)
{
    if (path.size() != 6 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || path[2] != '.' || !IsSeparator(path[3]) ||
        !std::isalpha(static_cast<unsigned char>(path[4])) || path[5] != ':')
        return false;
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[4])));
    return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

HANDLE Publish(std::shared_ptr<Device> device)
{
    if (!device)
        return INVALID_HANDLE_VALUE;
    HANDLE handle = HandleTable::Instance().Insert(std::make_shared<DeviceObject>(std::move(device)));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// A drive path reaches the key behind drive letter X:
//   1. the simulator's socket <simulator folder>/drive-X, when the simulator serves one
//      (in a folder that may be trusted, see TrustedSimulatorDirectory);
//   2. else /dev/lumo/X, a link (made by a udev rule) to the SCSI generic node of the
//      key's drive, e.g. /dev/lumo/K -> /dev/sg2.
// X is the upper-case drive letter in both names.
HANDLE OpenDrive(char letter, DWORD desiredAccess, DWORD shareMode)
{
    SysCalls& calls = CurrentSysCalls();
    std::string folder;
    std::string simulated = TrustedSimulatorDirectory(folder) ? folder + "/" + simwire::kDrivePrefix + letter : "";
    if (!simulated.empty() && calls.FileType(simulated) == S_IFSOCK)
        return Publish(devices::OpenSimulatorDevice(simulated, desiredAccess, shareMode));
    std::string node = std::string("/dev/lumo/") + letter;
    unsigned type = calls.FileType(node);
    if (type != S_IFCHR && type != S_IFBLK) {
        if (DebugEnabled())
            DebugLog(node, std::string("no such device node, and no simulated drive ") + simwire::kDrivePrefix +
                               letter + (simulated.empty() ? " (no simulator folder that may be used)" : ""));
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return Publish(devices::OpenScsiGenericDevice(node, desiredAccess, shareMode));
}

}  // namespace

HANDLE OpenRegularFile(const std::string& path, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition)
{
    int flags = devices::OpenFlagsForAccess(desiredAccess) | O_CLOEXEC;
    bool truncate = false;
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
        flags |= O_CREAT;
        truncate = true;
        break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: truncate = true; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if (truncate && (desiredAccess & GENERIC_WRITE) == 0 && creationDisposition == TRUNCATE_EXISTING) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && (flags & O_ACCMODE) == O_RDONLY)
        flags = (flags & ~O_ACCMODE) | O_RDWR;

    struct stat before {};
    bool existed = ::stat(path.c_str(), &before) == 0;
    // The open does not wait: a FIFO would hold it until a peer came.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        int error = errno;
        if (error == ENXIO) {  // a FIFO opened for writing with no reader, or a device with nothing behind it
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (error == ENOENT) {
            // Missing folder on the way: the platform tells that apart from a missing file.
            std::string folder = path.substr(0, path.find_last_of('/') + 1);
            struct stat info {};
            if (!folder.empty() && ::stat(folder.c_str(), &info) != 0) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return INVALID_HANDLE_VALUE;
            }
        }
        SetLastError(ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>(fd);

    // Only a regular file is a file here: a folder, FIFO, socket or device that is no key
    // (/dev/zero, a terminal) is refused with ERROR_ACCESS_DENIED, as the platform refuses
    // to open a folder as a file. Key devices were told apart before.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Share modes: a caller that shares nothing takes an exclusive lock, others a shared one;
    // the lock comes before any truncation, so a refused open changes nothing.
    int locked;
    do
        locked = ::flock(fd, devices::ShareLockOperation(shareMode));
    while (locked < 0 && errno == EINTR);
    if (locked < 0 && errno == EWOULDBLOCK) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && ::ftruncate(fd, 0) < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = HandleTable::Instance().Insert(std::move(file));
    // As on the platform: opening a file that already existed with CREATE_ALWAYS or
    // OPEN_ALWAYS succeeds and says so in the last error.
    bool reportsExisting = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace platform::detail

using namespace platform::detail;

extern "C" HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPVOID, DWORD creationDisposition,
                              DWORD, HANDLE)
{
    try {
        if (fileName == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        std::string given = fileName;
        if (given.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        char letter = 0;
        if (IsDrivePath(given, letter))
            return OpenDrive(letter, desiredAccess, shareMode);

        std::string path = platform::NativePath(given);
        unsigned type = platform::CurrentSysCalls().FileType(path);
        if (type == S_IFSOCK)
            return Publish(platform::devices::OpenSimulatorDevice(path, desiredAccess, shareMode));
        if (type == S_IFCHR) {
            std::string node = platform::CurrentSysCalls().NodeName(path);
            if (StartsWith(node, "hidraw"))
                return Publish(platform::devices::OpenHidrawDevice(path, desiredAccess, shareMode));
            if (StartsWith(node, "sg"))
                return Publish(platform::devices::OpenScsiGenericDevice(path, desiredAccess, shareMode));
        }
        return OpenRegularFile(path, desiredAccess, shareMode, creationDisposition);
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}
