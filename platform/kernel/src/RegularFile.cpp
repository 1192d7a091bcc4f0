/*
 * Reads a whole file into a string, but only when the opened descriptor is a regular file and its
 * content stays within maxSize. Interrupted reads are retried, and the size check runs before each
 * append.
 */
#include "RegularFile.h"

#include <platform/UniqueHandle.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::detail {

bool ReadRegularFile(const std::string& path, size_t maxSize, std::string& contents)
{
    // The type is checked with fstat on the opened descriptor, not on the path, so the file
    // checked is the file read.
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
    // Contents are cleared only after the checks, so an early failure leaves them as they were. An
    // EFBIG failure leaves the partial text.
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
        // With maxSize 10 and 8 bytes held, a 4-byte chunk fails here before it is appended.
        if (contents.size() + static_cast<size_t>(got) > maxSize) {
            errno = EFBIG;
            return false;
        }
        contents.append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace platform::detail
