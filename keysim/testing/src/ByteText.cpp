/*
 * Small byte-vector builders for tests. They parse hex text into bytes, make a run of one value,
 * join parts in order, and take a fixed-length window that is zero-padded past the source's end.
 * Each returns a new vector and leaves its inputs unchanged.
 */
#include <keysim/testing/ByteText.h>

#include <sstream>
#include <string>

namespace keysim::testing {

std::vector<uint8_t> Bytes(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    std::istringstream pairs{std::string(hex)};
    std::string pair;
    // The text is split on whitespace and each token is read as hex, so "02 53 00" gives {0x02,
    // 0x53, 0x00}. stoul throws on a token that is not hex, and a value above FF keeps only its
    // low byte.
    while (pairs >> pair)
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

std::vector<uint8_t> Fill(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    std::vector<uint8_t> slice(count, 0);
    // Only bytes that exist are copied: Slice({1,2,3}, 2, 3) gives {3,0,0}.
    for (size_t i = 0; i < count && from + i < bytes.size(); ++i)
        slice[i] = bytes[from + i];
    return slice;
}

}  // namespace keysim::testing
