// The one seam through which the hidraw and SCSI generic backends reach the
// Linux kernel: open, close, ioctl, flock, the reads of /dev and sysfs, and what
// a device path names.
// Production code always goes through CurrentSysCalls(); tests put a fake in
// its place to drive the real backend against a pretend device node.
#pragma once

#include <platform/kernel.h>

#include <string>
#include <vector>

namespace platform {

class SysCalls {
public:
    virtual ~SysCalls() = default;
    // Each returns what the system call returns and leaves errno set on failure.
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual int Flock(int fd, int operation) = 0;
    // Reads a whole (small) file such as a sysfs attribute; false with errno set on failure.
    virtual bool ReadTextFile(const std::string& path, std::string& contents) = 0;
    // The names in a folder (without "." and ".."); empty when it cannot be read.
    virtual std::vector<std::string> ListDirectory(const std::string& path) = 0;
    // The file type bits of a path (S_IFCHR, S_IFSOCK, ...), 0 when it does not exist.
    virtual unsigned FileType(const std::string& path) = 0;
    // The name of the node a path finally names: a link (such as /dev/lumo-key) resolved,
    // else the path's own base name.
    virtual std::string NodeName(const std::string& path) = 0;
};

// The system calls in force for this process.
LUMO_EXPORT SysCalls& CurrentSysCalls();

// Puts other system calls in force and returns the ones before; null puts the real ones back.
LUMO_EXPORT SysCalls* SetSysCalls(SysCalls* calls);

}  // namespace platform
