#include "src/MemoryPassword.h"

#include "core/HexText.h"

#include <string_view>

namespace keylib {
namespace {

constexpr int32_t kPasswordDigits = 8;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }

// The byte offset where character `index` (from 0) of a UTF-8 text begins; the text's size past its end.
size_t CharacterOffset(std::string_view text, int32_t index)
{
    int32_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!StartsCharacter(text[i]))
            continue;
        if (seen == index)
            return i;
        ++seen;
    }
    return text.size();
}

// Password bytes at..at + 3 from the first 8 characters of the padded text, pair by pair.
void PutHalf(const std::string& text, MemoryPassword& password, size_t at)
{
    const std::string padded = PadHex8(text);
    for (int32_t pair = 0; pair < 4; ++pair) {
        const size_t begin = CharacterOffset(padded, 2 * pair);
        const size_t end = CharacterOffset(padded, 2 * pair + 2);
        password[at + static_cast<size_t>(pair)] =
            static_cast<uint8_t>(HexToInt(std::string_view(padded).substr(begin, end - begin)));
    }
}

}  // namespace

std::string PadHex8(const std::string& text)
{
    const int32_t characters = CharacterCount(text);
    if (characters >= kPasswordDigits)
        return text;
    return std::string(static_cast<size_t>(kPasswordDigits - characters), '0') + text;
}

MemoryPassword PasswordToBytes(const std::string& HKey, const std::string& LKey)
{
    MemoryPassword password{};
    PutHalf(HKey, password, 0);
    PutHalf(LKey, password, 4);
    return password;
}

}  // namespace keylib
