// The key search and chip-ID read as plain functions, for programs that need
// only those: each takes "ex_sim" for its one step.
#pragma once

#include <keylib/ResultCode.h>

#include <array>
#include <cstdint>
#include <string>

namespace keylib {

using ChipIdBytes = std::array<uint8_t, 16>;

// 0 and the key path of the key with key index start in OutPath; -92 when there is no such key.
ResultCode FindPort(int16_t start, std::string& OutPath);

// The chip ID (command 0x53) as 32 upper-case hex digits; after a failure 32 "0" digits.
ResultCode GetChipID(std::string& outChipID, const std::string& Path);

// The step under GetChipID: reads the 16 chip-ID bytes; takes no semaphore.
ResultCode ReadChipId(const std::string& Path, ChipIdBytes& chip);

}  // namespace keylib
