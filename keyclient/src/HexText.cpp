/*
 * Converts bytes to uppercase hex text and hex text back to bytes or an integer. Parsing accepts
 * either case and reads any other character as digit 0.
 */
#include <keyclient/HexText.h>

#include <cstring>

namespace keyclient {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

uint32_t DigitValue(unsigned char c)
{
    // Above '?', clearing bit 0x20 folds lowercase into uppercase: 'a' (0x61) becomes 'A' (0x41).
    // Decimal digits lie below and are left alone.
    if (c > '?')
        c = static_cast<unsigned char>(c & ~0x20u);
    for (uint32_t value = 0; value < 16; ++value)
        if (static_cast<unsigned char>(kDigits[value]) == c)
            return value;
    return 0;
}

uint32_t PairValue(const char* pair, size_t length)
{
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = value * 16 + DigitValue(static_cast<unsigned char>(pair[i]));
    return value;
}

}  // namespace

// Reads the whole string; past eight digits the unsigned value wraps modulo 2^32.
uint32_t HexToInt(const char* text)
{
    if (!text)
        return 0;
    return PairValue(text, std::strlen(text));
}

bool BytesToHex(const uint8_t* bytes, size_t count, char* text, size_t textSize)
{
    if (!text || textSize == 0)
        return false;
    // The text must also hold the NUL, so a textSize of 17 takes at most 8 bytes.
    if (count > (textSize - 1) / 2 || (count > 0 && !bytes)) {
        text[0] = '\0';
        return false;
    }
    std::memset(text, 0, 2 * count + 1);
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return true;
}

size_t HexToBytes(const char* text, uint8_t* bytes, size_t bytesSize)
{
    if (!text || !bytes)
        return 0;
    const size_t length = std::strlen(text);
    size_t written = 0;
    for (size_t at = 0; at < length && written < bytesSize; at += 2)
        bytes[written++] = static_cast<uint8_t>(PairValue(text + at, length - at >= 2 ? 2 : 1));
    return written;
}

}  // namespace keyclient
