// Hex text of byte strings, as the state file and the trace write it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keysim {

// Two upper-case hex digits per byte, `separator` between bytes (none by default).
std::string ToHex(std::span<const uint8_t> bytes, std::string_view separator = "");

// Strict parse of hex digits (either case); spaces between bytes are allowed.
// Nothing on an odd count of digits or a non-hex character.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view text);

}  // namespace keysim
