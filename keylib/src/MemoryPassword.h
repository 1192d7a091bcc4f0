// The text form of a user-memory password: two hexadecimal texts HKey and LKey,
// each left-padded with "0" to 8 characters; bytes 0-3 the padded HKey's four
// character pairs in text order, bytes 4-7 those of LKey. Of a longer text only
// the first 8 characters count. The 8-byte algorithm key of SetCal takes the same form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace keylib {

using MemoryPassword = std::array<uint8_t, 8>;

// The text left-padded with "0" characters to 8 characters; a longer text is not shortened.
std::string PadHex8(const std::string& text);

MemoryPassword PasswordToBytes(const std::string& HKey, const std::string& LKey);

}  // namespace keylib
