// Whole-buffer reads and writes on a stream socket, and the little-endian fields of frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keysim {

// False on end of stream or an error before all `length` bytes arrived.
bool ReadExact(int fd, uint8_t* data, size_t length);
// False when the peer went away before all bytes were sent (no SIGPIPE).
bool WriteAll(int fd, const uint8_t* data, size_t length);

inline uint32_t LoadLe32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void StoreLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace keysim
