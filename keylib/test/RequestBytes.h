// Byte helpers of the command tests: a recognisable data pattern, and the check
// that a request carries nothing past its length.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace keylib::test {

// count bytes that differ from their neighbours and from other salts.
inline std::vector<uint8_t> Pattern(size_t count, uint8_t salt = 0)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + salt + i / 256);
    return bytes;
}

// Every byte of a request report from byte from on is zero.
inline void ExpectZeroFrom(const std::vector<uint8_t>& report, size_t from)
{
    for (size_t i = from; i < report.size(); ++i)
        ASSERT_EQ(report[i], 0) << "byte " << i;
}

}  // namespace keylib::test
