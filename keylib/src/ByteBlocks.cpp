/*
 * Implements the byte routines of the encrypted-text frame: turning a text into zero-padded ANSI
 * bytes, copying 8-byte blocks and filling ranges. Every element access goes through Index, so a
 * bad offset throws std::out_of_range before anything out of bounds is read or written.
 */
#include "src/ByteBlocks.h"

#include <platform/ansi.h>

#include <stdexcept>

namespace keylib {
namespace {

constexpr int32_t kMaxInt16 = 32767;

// The index is 64-bit so that offset + i cannot overflow before the check; any negative or
// too-large value throws.
size_t Index(int64_t index, size_t size)
{
    if (index < 0 || static_cast<uint64_t>(index) >= size)
        throw std::out_of_range("element outside the array");
    return static_cast<size_t>(index);
}

}  // namespace

int32_t TextToPaddedBytes(const std::string& text, std::vector<uint8_t>& bytes)
{
    const std::string ansi = platform::ansi::ToAnsi(TextBeforeNul(text));
    const auto a = static_cast<int32_t>(ansi.size());
    // For "abc", a = 3 and n = max(4, 8) = 8, giving 9 zeroed elements with "abc" in 0-2; for a
    // 10-byte text, n = 11 and there are 12 elements.
    const int32_t n = std::max(a + 1, kBlockSize);
    bytes.assign(static_cast<size_t>(n) + 1, 0);
    std::copy(ansi.begin(), ansi.end(), bytes.begin());
    return n;
}

void PutBlock(std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int32_t offset)
{
    for (int32_t i = 0; i < kBlockSize; ++i)
        destination[Index(int64_t{offset} + i, destination.size())] = source[Index(i, source.size())];
}

void GetBlock(std::vector<uint8_t>& destination, const std::vector<uint8_t>& source, int32_t offset)
{
    for (int32_t i = 0; i < kBlockSize; ++i)
        destination[Index(i, destination.size())] = source[Index(int64_t{offset} + i, source.size())];
}

void FillBytes(std::vector<uint8_t>& Buf, int16_t pos, uint8_t val, int16_t size)
{
    if (size <= 0)
        return;
    // The end of the range, pos + size, is itself a 16-bit value.
    if (int32_t{pos} + size > kMaxInt16)
        throw std::overflow_error("memset: start index plus count beyond 32,767");
    for (int32_t i = pos; i < int32_t{pos} + size; ++i)
        Buf[Index(i, Buf.size())] = val;
}

std::string TextBeforeNul(const std::string& Buffer) { return Buffer.substr(0, Buffer.find('\0')); }

}  // namespace keylib
