// The text that names one key: its device path, handed out as exactly 260
// characters (the path, one NUL, then spaces). Opening reads it up to the NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keylib {

inline constexpr size_t kKeyPathLength = 260;
inline constexpr size_t kMaxDevicePathLength = 255;

// The 260-character form of a device path of at most 255 characters (UTF-8
// characters, so a non-ASCII path takes more than 260 bytes).
std::string MakeKeyPath(std::string_view devicePath);

// The path text up to its first NUL.
std::string_view DevicePathOf(std::string_view keyPath);

}  // namespace keylib
