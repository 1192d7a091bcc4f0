// The private steps of the large EEPROM: one chunk write (0x8D), one chunk read
// (0x8E) and the password setting (0x8F), each one transaction; the walk over a
// range in chunks of up to 232 bytes. The passwords travel as text: each of
// HKey and LKey an 8-byte field of its ANSI bytes, left-padded with "0".
#pragma once

#include <keylib/ResultCode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace keylib {

inline constexpr int32_t kEpromChunkLength = 232;

// The text's ANSI bytes with "0" characters put in front while it has 7 bytes or
// fewer: max(length, 8) bytes; a field takes the first 8 of them.
std::string PadText8(const std::string& text);

// One chunk of data at the address (the low 16 bits of Addr + offset), with the
// padded HKey and LKey: the transaction's result.
ResultCode WriteEpromChunk(uint16_t address, std::span<const uint8_t> data, const std::string& HKey,
                           const std::string& LKey, const std::string& InPath);

// Reads data.size() bytes into data; answer bytes 2 on are copied also when the
// chunk failed (zeros when no answer arrived).
ResultCode ReadEpromChunk(uint16_t address, std::span<uint8_t> data, const std::string& HKey, const std::string& LKey,
                          const std::string& InPath);

// 0x8F with byte 2 = 1 (the write password) or 0 (the read password); the texts already padded.
ResultCode SetEpromPasswordRaw(bool writePassword, const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                               const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath);

// Pads the four texts, then holds "ex_sim" around SetEpromPasswordRaw.
ResultCode SetEpromPassword(bool writePassword, const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                            const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath);

// Calls chunk(address, offset, m) for offset = 0, 232, ... below nlen, m the
// smaller of nlen - offset and 232, address the low 16 bits of Addr + offset.
// The first non-zero result ends the walk and is the result; 0 when every chunk
// (or none, for an nlen of 0 or less) succeeded.
template <typename Chunk> ResultCode WalkEpromChunks(int32_t Addr, int32_t nlen, Chunk&& chunk)
{
    for (int64_t offset = 0; offset < nlen; offset += kEpromChunkLength) {
        const auto m = static_cast<size_t>(std::min<int64_t>(nlen - offset, kEpromChunkLength));
        const auto address = static_cast<uint16_t>(static_cast<uint32_t>(Addr) + static_cast<uint32_t>(offset));
        const ResultCode code = chunk(address, static_cast<size_t>(offset), m);
        if (code != result::Success)
            return code;
    }
    return result::Success;
}

}  // namespace keylib
