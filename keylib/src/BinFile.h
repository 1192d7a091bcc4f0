// Reading a BIN file whole, before a download takes the semaphore.
#pragma once

#include <keylib/ResultCode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace keylib {

// The largest BIN: its length travels as a 16-bit signed count.
inline constexpr int32_t kMaxBinLength = 32767;

// Opens the file (its path as the file system names it, UTF-8), takes its length, reads it whole into bytes and
// closes it. 0; or -8026 when it cannot be opened or read, or is longer than
// 32,767 bytes (then nothing of it is read).
ResultCode ReadBinFile(const std::string& BinFile, std::vector<uint8_t>& bytes);

}  // namespace keylib
