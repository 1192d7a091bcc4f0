// The files lumo-keysim reads as it starts (the scenario, the keys' state, a device's
// report descriptor): regular files of at most kMaxInputFileSize bytes, read by the
// platform's rule for the files it reads, so a FIFO does not hold the start and
// /dev/zero or a huge file is refused instead of filling the memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace keysim {

inline constexpr size_t kMaxInputFileSize = 16 * 1024 * 1024;

// The whole file. Throws std::runtime_error "cannot read the <what> <path>: <why>".
std::string ReadInputFile(const std::string& path, const std::string& what);
// The same, but nothing when no file has that name.
std::optional<std::string> ReadInputFileIfPresent(const std::string& path, const std::string& what);

}  // namespace keysim
