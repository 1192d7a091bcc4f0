// The ANSI code page of the key programs: GBK (code page 936). Texts inside the
// programs are UTF-8; they become ANSI bytes where they go to a key or to the
// platform, and come back from ANSI where they are read.
#pragma once

#include <string>
#include <string_view>

namespace platform::ansi {

// UTF-8 to GBK. A character with no GBK form becomes '?'; invalid UTF-8 bytes become '?' too.
std::string ToAnsi(std::string_view utf8);

// GBK to UTF-8. A byte sequence that is no GBK character becomes U+FFFD.
std::string FromAnsi(std::string_view gbk);

// The length of a text in ANSI bytes, as the system measures texts.
size_t AnsiLength(std::string_view utf8);

}  // namespace platform::ansi
