// Reading a whole regular file of bounded size, safely for any path: the open does
// not wait (a FIFO with no writer would hold it for ever), anything but a regular
// file is refused, and no more than the limit is read (/dev/zero never ends).
// Header-only, so that the key simulator reads its own files by the same rule.
#pragma once

#include <platform/UniqueHandle.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace platform::detail {

// False with errno set: ENOENT and the like from the open, EINVAL for a FIFO, device
// or folder, EFBIG for a file longer than maxSize.
inline bool ReadRegularFile(const std::string& path, size_t maxSize, std::string& contents)
{
    platform::UniqueHandle<platform::FileDescriptorTraits> fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) < 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    contents.clear();
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (contents.size() + static_cast<size_t>(got) > maxSize) {
            errno = EFBIG;
            return false;
        }
        contents.append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace platform::detail
