#include "core/HexText.h"

#include <stdexcept>
#include <vector>

namespace keylib {
namespace {

constexpr int32_t kMaxInt16 = 32767;
constexpr std::string_view kDigits = "0123456789ABCDEF";

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }

// The UTF-8 characters of a text, each as the bytes that form it.
std::vector<std::string_view> Characters(std::string_view text)
{
    std::vector<std::string_view> characters;
    characters.reserve(text.size());
    size_t begin = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || StartsCharacter(text[i])) {
            characters.push_back(text.substr(begin, i - begin));
            begin = i;
        }
    }
    return characters;
}

// The digit value of one character: its place among 0-9, A-F after upper-casing; 0 when not there.
int32_t DigitValue(std::string_view character)
{
    if (character.size() != 1)
        return 0;
    char c = character[0];
    if (c >= 'a' && c <= 'f')
        c = static_cast<char>(c - 'a' + 'A');
    const size_t place = kDigits.find(c);
    return place == std::string_view::npos ? 0 : static_cast<int32_t>(place);
}

int32_t HexToIntOf(std::span<const std::string_view> characters)
{
    // The place value is multiplied by 16 after the last character too, so eight
    // characters already pass the 32-bit range.
    if (characters.size() >= 8)
        throw std::overflow_error("HexToInt: text of 8 or more characters");
    int32_t value = 0;
    int32_t place = 1;
    for (size_t i = characters.size(); i-- > 0;) {
        value += DigitValue(characters[i]) * place;
        place *= 16;
    }
    return value;
}

void CheckTextLength(size_t characters)
{
    if (characters >= static_cast<size_t>(kMaxInt16))
        throw std::overflow_error("hex text of 32,767 characters or more");
}

// Element j of the hex reading: characters 2j and 2j + 1 (from 0), or 2j alone when it is the last.
template <typename Write> void ReadPairs(const std::vector<std::string_view>& characters, Write&& write)
{
    const std::span<const std::string_view> all(characters);
    for (size_t j = 0; 2 * j < all.size(); ++j) {
        const size_t count = 2 * j + 1 < all.size() ? 2 : 1;
        write(j, static_cast<uint8_t>(HexToIntOf(all.subspan(2 * j, count))));
    }
}

}  // namespace

std::string HexByte(uint8_t value)
{
    std::string text(2, '0');
    text[0] = kDigits[value >> 4];
    text[1] = kDigits[value & 0x0F];
    return text;
}

std::string BytesToHex(std::span<const uint8_t> bytes, int32_t count)
{
    if (count > kMaxInt16 + 1)
        throw std::overflow_error("BytesToHex: count above 32,768");
    std::string text;
    if (count <= 0)
        return text;
    text.reserve(2 * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (static_cast<size_t>(i) >= bytes.size())
            throw std::out_of_range("BytesToHex: element outside the array");
        text += HexByte(bytes[static_cast<size_t>(i)]);
    }
    return text;
}

std::string BytesToHexAt(std::span<const uint8_t> bytes, int16_t count, int16_t start)
{
    // The end of the range, start + count, is itself a 16-bit value.
    if (static_cast<int32_t>(start) + count > kMaxInt16)
        throw std::overflow_error("BytesToHexAt: start index plus count beyond 32,767");
    std::string text;
    for (int32_t i = start; i < static_cast<int32_t>(start) + count; ++i) {
        if (i < 0 || static_cast<size_t>(i) >= bytes.size())
            throw std::out_of_range("BytesToHexAt: element outside the array");
        text += HexByte(bytes[static_cast<size_t>(i)]);
    }
    return text;
}

int32_t HexToInt(std::string_view text)
{
    const std::vector<std::string_view> characters = Characters(text);
    return HexToIntOf(characters);
}

int32_t HexToBytes(std::string_view text, std::vector<uint8_t>& bytes)
{
    const std::vector<std::string_view> characters = Characters(text);
    CheckTextLength(characters.size());
    const auto length = static_cast<int32_t>(characters.size());
    // Half the length, a half rounded to the even neighbour.
    int32_t n = length / 2;
    if (length % 2 == 1 && n % 2 == 1)
        n += 1;
    bytes.assign(static_cast<size_t>(n) + 1, 0);
    ReadPairs(characters, [&](size_t j, uint8_t value) { bytes.at(j) = value; });
    return n;
}

int32_t HexToBytesAt(std::string_view text, std::span<uint8_t> bytes, int16_t start)
{
    const std::vector<std::string_view> characters = Characters(text);
    CheckTextLength(characters.size());
    ReadPairs(characters, [&](size_t j, uint8_t value) {
        const int64_t index = static_cast<int64_t>(start) + static_cast<int64_t>(j);
        if (index > kMaxInt16)
            throw std::overflow_error("HexToBytesAt: index beyond 32,767");
        if (index < 0 || static_cast<size_t>(index) >= bytes.size())
            throw std::out_of_range("HexToBytesAt: element outside the array");
        bytes[static_cast<size_t>(index)] = value;
    });
    return 0;
}

int32_t CharacterCount(std::string_view text)
{
    // Counted as Characters() splits: the first byte always begins a character,
    // so continuation bytes at the start count as one, as the readers take them.
    int32_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        count += i == 0 || StartsCharacter(text[i]) ? 1 : 0;
    return count;
}

}  // namespace keylib
