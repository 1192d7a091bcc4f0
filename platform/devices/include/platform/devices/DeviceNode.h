// An open Linux device node (hidraw or SCSI generic), reached through the SysCalls
// seam that was in force when it was opened, and closed when destroyed.
#pragma once

#include <platform/kernel.h>
#include <platform/syscalls.h>

#include <memory>
#include <string>

namespace platform::devices {

// The open(2) access flags for a platform access mask (neither: read only).
int OpenFlagsForAccess(DWORD desiredAccess);

// The flock(2) operation that stands for a share mode: a shared lock when the caller
// shares, an exclusive one when it shares nothing; never blocking.
int ShareLockOperation(DWORD shareMode);

class DeviceNode {
public:
    // Opens path and takes the share lock for the node's lifetime; null with the last
    // error set when either fails (another holder's exclusive lock: ERROR_SHARING_VIOLATION).
    static std::unique_ptr<DeviceNode> Open(const std::string& path, int openFlags, DWORD shareMode);
    ~DeviceNode();
    DeviceNode(const DeviceNode&) = delete;
    DeviceNode& operator=(const DeviceNode&) = delete;

    // The ioctl's result, errno left as the call set it; a failure says on the debug
    // output which call failed and why.
    int Ioctl(unsigned long request, void* argument, const char* call);
    SysCalls& Calls() const { return calls_; }
    const std::string& Path() const { return path_; }

private:
    DeviceNode(SysCalls& calls, int fd, std::string path) : calls_(calls), fd_(fd), path_(std::move(path)) {}

    SysCalls& calls_;
    int fd_;
    std::string path_;
};

// Sets the last error from errno and returns false: the failing path of every device call.
bool FailWithErrno(int error);
// Sets the last error and returns false.
bool Fail(DWORD code);

}  // namespace platform::devices
