// Unsigned 32-bit word arithmetic of the key library: additions and subtractions
// wrap modulo 2^32, shifts are logical, and rotations go one bit at a time
// through a carry word that the caller owns (the Lumo object's one data member).
#pragma once

#include <cstdint>

namespace keylib {

uint32_t AddU32(uint32_t a, uint32_t b);
uint32_t SubU32(uint32_t a, uint32_t b);

// Logical shifts by (count mod 32) bits; a count of 0 returns the value unchanged.
uint32_t ShiftLeftU32(uint32_t value, int32_t count);
uint32_t ShiftRightU32(uint32_t value, int32_t count);

// One-bit rotations: carry is set to the bit that goes round.
uint32_t RotateLeftBit(uint32_t value, int32_t& carry);
uint32_t RotateRightBit(uint32_t value, int32_t& carry);

// Rotations by count bits, one bit at a time; a count of 0 or less returns the value unchanged.
uint32_t RotateLeft32(uint32_t value, int32_t count, int32_t& carry);
uint32_t RotateRight32(uint32_t value, int32_t count, int32_t& carry);

}  // namespace keylib
