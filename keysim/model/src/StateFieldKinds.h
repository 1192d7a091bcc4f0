// The kinds of saved field the state's tables are made of: hex bytes, a 0/1 flag and a
// decimal number, each kept at a member of KeyState or of one of its families' parts.
// A kind of its own (the register, the IDs, the model text) stays with its table.
#pragma once

#include <keysim/model/Hex.h>
#include <keysim/model/KeyState.h>
#include <keysim/model/StateField.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace keysim::state_fields {

// Where a field is kept, in a saved state and in one being loaded: At(&KeyState::open),
// or At(&KeyState::client, &ClientKeyState::bin) in a family's part.
template <typename Value> auto At(Value KeyState::*member)
{
    return [member](auto& s) -> auto& { return s.*member; };
}

template <typename Part, typename Value> auto At(Part KeyState::*part, Value Part::*member)
{
    return [ part, member ](auto& s) -> auto& { return (s.*part).*member; };
}

// HEX, exactly as many bytes as the array at `at` holds.
template <typename Where> StateField HexArrayField(const char* name, Where at, StateFieldHelp help)
{
    return {name, [at](const KeyState& s) { return ToHex(at(s)); },
            [at](KeyState& s, const std::string& text) {
                auto bytes = ParseHex(text);
                if (!bytes || bytes->size() != at(s).size())
                    return false;
                std::copy(bytes->begin(), bytes->end(), at(s).begin());
                return true;
            },
            std::move(help)};
}

// How many bytes a HEX field of a byte vector takes: at most `largest`, and exactly that
// many when `exact`.
struct ByteCount {
    size_t largest = std::numeric_limits<size_t>::max();
    bool exact = false;
};
inline constexpr ByteCount Exactly(size_t count) { return {count, true}; }
inline constexpr ByteCount AtMost(size_t count) { return {count, false}; }

// HEX, as many bytes as `count` allows (by default any number).
template <typename Where>
StateField HexBytesField(const char* name, Where at, StateFieldHelp help, ByteCount count = {})
{
    return {name, [at](const KeyState& s) { return ToHex(at(s)); },
            [at, count](KeyState& s, const std::string& text) {
                auto bytes = ParseHex(text);
                if (!bytes || bytes->size() > count.largest || (count.exact && bytes->size() != count.largest))
                    return false;
                at(s) = std::move(*bytes);
                return true;
            },
            std::move(help)};
}

// 0/1.
template <typename Where> StateField FlagField(const char* name, Where at, StateFieldHelp help)
{
    return {name, [at](const KeyState& s) { return std::string(at(s) ? "1" : "0"); },
            [at](KeyState& s, const std::string& text) {
                if (text != "0" && text != "1")
                    return false;
                at(s) = text == "1";
                return true;
            },
            std::move(help)};
}

// N, decimal digits within the range of the member's type; the member changes only
// when all of the text is such a number.
template <typename Where> StateField DecimalField(const char* name, Where at, StateFieldHelp help)
{
    return {name, [at](const KeyState& s) { return std::to_string(at(s)); },
            [at](KeyState& s, const std::string& text) {
                std::remove_reference_t<decltype(at(s))> value{};
                const char* end = text.data() + text.size();
                const auto [ptr, ec] = std::from_chars(text.data(), end, value);
                if (ec != std::errc() || ptr != end)
                    return false;
                at(s) = value;
                return true;
            },
            std::move(help)};
}

}  // namespace keysim::state_fields
