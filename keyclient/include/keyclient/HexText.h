// The client's hex conversions on ANSI texts: two upper-case digits per byte
// out; digits read two by two, case-insensitively, a character outside
// 0-9 and A-F counting 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keyclient {

// The value of a hex text, the last character weighing 1. A character above '?'
// has bit 0x20 cleared first (a-f become A-F); one outside the sixteen digits
// counts 0. Wraps at 32 bits for texts of more than eight characters.
// A null text is 0.
uint32_t HexToInt(const char* text);

// Writes the count bytes as 2 * count upper-case digits and a NUL into text,
// whose size is textSize. Returns false, with text emptied (when textSize > 0),
// when the digits and the NUL do not fit; nothing is written past textSize.
bool BytesToHex(const uint8_t* bytes, size_t count, char* text, size_t textSize);

// Reads text two characters at a time from the first (an odd last character
// stands alone as one digit) into bytes from index 0: ceil(length / 2) bytes,
// at most bytesSize of them. Returns how many bytes were written. A null text
// writes nothing.
size_t HexToBytes(const char* text, uint8_t* bytes, size_t bytesSize);

}  // namespace keyclient
