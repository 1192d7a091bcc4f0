// The text form of byte strings: two upper-case hex digits per byte, high nibble first.
// Reading takes the characters two by two, an odd last one alone, any character
// outside 0-9, A-F (either case) as 0.
//
// Indexes outside an array raise std::out_of_range; a 16-bit length, count or index
// passing 32,767 raises std::overflow_error, as does a HexToInt text of 8 or more characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keylib {

std::string HexByte(uint8_t value);

// Elements 0 to count - 1; empty when count is 0 or less.
std::string BytesToHex(std::span<const uint8_t> bytes, int32_t count);

// Elements start to start + count - 1.
std::string BytesToHexAt(std::span<const uint8_t> bytes, int16_t count, int16_t start);

// The text read as one hexadecimal number, the last character least significant.
int32_t HexToInt(std::string_view text);

// Replaces bytes by elements 0 to n, n being half the text's length rounded to
// the nearest whole number, a half to the even neighbour; gives n.
int32_t HexToBytes(std::string_view text, std::vector<uint8_t>& bytes);

// Writes the text's bytes from element start on into bytes, which keeps its size. Gives 0.
int32_t HexToBytesAt(std::string_view text, std::span<uint8_t> bytes, int16_t start);

// The number of characters of a UTF-8 text, as the readers above split it (continuation
// bytes at the start of a text, not UTF-8, count as one character).
int32_t CharacterCount(std::string_view text);

}  // namespace keylib
