/*
 * Gives wrapping 32-bit additions and subtractions, logical shifts by a count brought into 0 to
 * 31, and rotations made of one-bit steps that each set the caller's carry.
 */
#include "src/WordArithmetic.h"

namespace keylib {
namespace {

// Example: a count of -1 gives 31 and a count of 33 gives 1. The result always stays below 32,
// where a C++ shift would be undefined.
uint32_t ShiftCount(int32_t count) { return static_cast<uint32_t>(((count % 32) + 32) % 32); }

}  // namespace

uint32_t AddU32(uint32_t a, uint32_t b) { return a + b; }

uint32_t SubU32(uint32_t a, uint32_t b) { return a - b; }

uint32_t ShiftLeftU32(uint32_t value, int32_t count) { return value << ShiftCount(count); }

uint32_t ShiftRightU32(uint32_t value, int32_t count) { return value >> ShiftCount(count); }

uint32_t RotateLeftBit(uint32_t value, int32_t& carry)
{
    carry = static_cast<int32_t>(value >> 31);
    return (value << 1) | static_cast<uint32_t>(carry);
}

uint32_t RotateRightBit(uint32_t value, int32_t& carry)
{
    carry = static_cast<int32_t>(value & 1u);
    return (value >> 1) | (static_cast<uint32_t>(carry) << 31);
}

uint32_t RotateLeft32(uint32_t value, int32_t count, int32_t& carry)
{
    // A count of 0 or less leaves carry as it was.
    for (int32_t i = 0; i < count; ++i)
        value = RotateLeftBit(value, carry);
    return value;
}

uint32_t RotateRight32(uint32_t value, int32_t count, int32_t& carry)
{
    for (int32_t i = 0; i < count; ++i)
        value = RotateRightBit(value, carry);
    return value;
}

}  // namespace keylib
