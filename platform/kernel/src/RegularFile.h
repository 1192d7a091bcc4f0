// Reading a whole regular file of bounded size, safely for any path: the open does
// not wait (a FIFO with no writer would hold it for ever), anything but a regular
// file is refused, and no more than the limit is read (/dev/zero never ends).
#pragma once

#include <cstddef>
#include <string>

namespace platform::detail {

// False with errno set: ENOENT and the like from the open, EINVAL for a FIFO, device
// or folder, EFBIG for a file longer than maxSize.
bool ReadRegularFile(const std::string& path, size_t maxSize, std::string& contents);

}  // namespace platform::detail
