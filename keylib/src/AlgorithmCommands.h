// The commands of the algorithm computed in the key, one exchange each and no
// semaphore of their own: 0x08 and 0x0C transform one 8-byte block, 0x09 and
// 0x0D load one half of a 16-byte algorithm key, 0x06 loads an 8-byte key under
// the user memory's write password.
#pragma once

#include "src/MemoryPassword.h"
#include <keylib/ResultCode.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace keylib {

using AlgorithmKey8 = std::array<uint8_t, 8>;

// The output block is written from answer bytes 0-7 whenever the exchange
// succeeded; -20 when answer byte 8 is not the marker 0x55. A failed receive is -93.
ResultCode TransformBlock(std::span<const uint8_t, 8> input, std::span<uint8_t, 8> output, const std::string& KeyPath);
ResultCode TransformBlockNew(std::span<const uint8_t, 8> input, std::span<uint8_t, 8> output,
                             const std::string& KeyPath);

// Half 0 carries key bytes 8-15, half 1 key bytes 0-7. -82 when the key refuses;
// a failed receive is -94.
ResultCode SetAlgorithmKeyHalf(std::span<const uint8_t, 8> keyBytes, uint8_t half, const std::string& KeyPath);
ResultCode SetAlgorithmKeyHalfNew(std::span<const uint8_t, 8> keyBytes, uint8_t half, const std::string& KeyPath);

// -82 when the key refuses; a failed receive is -93.
ResultCode SetAlgorithmKeyRaw(const AlgorithmKey8& newKey, const MemoryPassword& password, const std::string& KeyPath);

}  // namespace keylib
