// Byte-array routines of the encrypted-text frame. Every element access is bounds
// checked; an index outside an array raises std::out_of_range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keylib {

inline constexpr int32_t kBlockSize = 8;

// The text's ANSI bytes up to its first NUL and one NUL, in an array replaced by
// elements 0 to n, n = max(a + 1, 8). Gives n; element n is never part of the frame.
int32_t TextToPaddedBytes(const std::string& text, std::vector<uint8_t>& bytes);

// destination elements offset to offset + 7 = source elements 0 to 7.
void PutBlock(std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int32_t offset);

// destination elements 0 to 7 = source elements offset to offset + 7.
void GetBlock(std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int32_t offset);

// Elements pos to pos + size - 1 of Buf set to val; nothing when size is 0 or less.
void FillBytes(std::vector<uint8_t>& Buf, int16_t pos, uint8_t val, int16_t size);

// The text before the first NUL; the whole text when it holds none.
std::string TextBeforeNul(const std::string& Buffer);

}  // namespace keylib
