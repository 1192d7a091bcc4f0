#include <platform/devices/DeviceNode.h>

#include <platform/debug.h>
#include <platform/device.h>

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace platform::devices {

int OpenFlagsForAccess(DWORD desiredAccess)
{
    bool read = (desiredAccess & GENERIC_READ) != 0;
    bool write = (desiredAccess & GENERIC_WRITE) != 0;
    if (read && write)
        return O_RDWR;
    if (read)
        return O_RDONLY;
    if (write)
        return O_WRONLY;
    // Neither (a query-only open, as for reading a device's attributes): read access suffices.
    return O_RDONLY;
}

int ShareLockOperation(DWORD shareMode)
{
    bool shares = (shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE)) != 0;
    return (shares ? LOCK_SH : LOCK_EX) | LOCK_NB;
}

bool FailWithErrno(int error)
{
    SetLastError(ErrorFromErrno(error));
    return false;
}

bool Fail(DWORD code)
{
    SetLastError(code);
    return false;
}

std::unique_ptr<DeviceNode> DeviceNode::Open(const std::string& path, int openFlags, DWORD shareMode)
{
    SysCalls& calls = CurrentSysCalls();
    int fd = calls.Open(path.c_str(), openFlags | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        DebugCallFailed(path, "open", error);
        FailWithErrno(error);
        return nullptr;
    }
    std::unique_ptr<DeviceNode> node(new DeviceNode(calls, fd, path));
    // Only a lock another holder keeps refuses the open; a node whose file system
    // cannot lock at all is still opened.
    if (calls.Flock(fd, ShareLockOperation(shareMode)) < 0 && errno == EWOULDBLOCK) {
        DebugLog(path, "flock failed: EWOULDBLOCK (another program holds the device exclusively)");
        Fail(ERROR_SHARING_VIOLATION);
        return nullptr;  // the node closes the descriptor
    }
    return node;
}

int DeviceNode::Ioctl(unsigned long request, void* argument, const char* call)
{
    const int result = calls_.Ioctl(fd_, request, argument);
    if (result < 0)
        DebugCallFailed(path_, call, errno);  // which leaves errno as it is
    return result;
}

DeviceNode::~DeviceNode() { calls_.Close(fd_); }

}  // namespace platform::devices
