// Reading one character of UTF-8 text, for the conversions of this folder.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::ansi::detail {

// The byte length of the well-formed UTF-8 character at the start of text,
// or 0 when the bytes there are no well-formed character (overlong forms,
// surrogates, values above U+10FFFF and cut sequences included).
size_t Utf8CharLength(std::string_view text);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform::ansi::detail
