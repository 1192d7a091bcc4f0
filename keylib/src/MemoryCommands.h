// The user-memory commands, one exchange each and no semaphore of their own:
// 0x10 reads one byte, 0x11 writes one byte, 0x12 reads a block, 0x13 writes a
// block; every request carries the 8-byte password in bytes 5-12.
#pragma once

#include "src/MemoryPassword.h"
#include <keylib/ResultCode.h>

#include <cstdint>
#include <span>
#include <string>

namespace keylib {

inline constexpr int16_t kLastUserAddress = 495;
inline constexpr int16_t kLargestMemoryBlock = 255;

// Stores answer byte 1 in value whatever the key answered; -83 unless answer byte 0 is 0x53.
ResultCode ReadByte(uint8_t& value, int16_t address, const MemoryPassword& password, const std::string& Path);

// -82 unless answer byte 1 is 1.
ResultCode WriteByte(uint8_t value, int16_t address, const MemoryPassword& password, const std::string& Path);

// length bytes from address into array elements start on. Before the key is
// opened: -81 for an address outside 0-495, -87 for a length above 255, -88 when
// address + length passes 495. -83 (nothing copied) unless answer byte 0 is 0.
ResultCode ReadBlock(std::span<uint8_t> array, int16_t address, int16_t length, const MemoryPassword& password,
                     const std::string& Path, int32_t start);

// array elements start to start + length - 1 written from address on. Before the
// key is opened: -87 for a length above 255, -81 for a negative address. -82
// unless answer byte 0 is 0.
ResultCode WriteBlock(std::span<const uint8_t> array, int16_t address, int16_t length, const MemoryPassword& password,
                      const std::string& Path, int32_t start);

}  // namespace keylib
