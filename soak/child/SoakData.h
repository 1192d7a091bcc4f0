// The bytes the soak writes, known to its processes and to the test that checks
// the keys afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soak {

// count bytes that differ from one operation and process to the next.
inline std::vector<uint8_t> Pattern(size_t count, int operation, int slot)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(operation) * 13 + static_cast<size_t>(slot) * 31);
    return bytes;
}

// The BIN that the update process downloads into key 1 with each library (key 0
// takes the update program's BIN file): four blocks.
inline std::vector<uint8_t> SecondKeyBin() { return Pattern(900, 0, 99); }

}  // namespace soak
