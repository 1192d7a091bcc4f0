// Byte vectors for tests: from hex text, filled, joined, cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace keysim::testing {

// Bytes from a text of hex pairs separated by spaces ("02 53 00").
std::vector<uint8_t> Bytes(std::string_view hex);
// count bytes of value.
std::vector<uint8_t> Fill(size_t count, uint8_t value);
// The parts one after the other.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);
// Bytes from..from+count of a vector (zero past its end).
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count);

}  // namespace keysim::testing
