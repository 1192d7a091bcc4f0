// Fuzzes the hex-text readers of both libraries: the input's first byte picks a
// place and buffer sizes, the rest is the text. None may crash or read past the
// text or write past a buffer. The library reads a text of L characters into n
// bytes, n being L / 2 with a half rounded to the even neighbour, and raises
// only where its limits say; the client reads ceil(L / 2) bytes, at most as many
// as fit. On a text of ASCII characters the two read the same values.
#include "core/HexText.h"
#include <keyclient/HexText.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

constexpr int32_t kLongestText = 32766;

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The library's n for a text of `length` characters: half of it, a half to the even neighbour.
bool IsHalfToEven(int32_t n, int32_t length)
{
    return length % 2 == 0 ? 2 * n == length : (2 * n == length - 1 || 2 * n == length + 1) && n % 2 == 0;
}

// What the library reads from the text: the bytes and n, or nothing when it refuses the text.
struct LibraryReading {
    bool read = false;
    std::vector<uint8_t> bytes;
    int32_t n = 0;
};

LibraryReading FuzzLibraryHexToBytes(const std::string& text)
{
    const int32_t characters = keylib::CharacterCount(text);
    LibraryReading reading;
    try {
        reading.bytes.assign(5, 0xEE);  // replaced, whatever was there
        reading.n = keylib::HexToBytes(text, reading.bytes);
        reading.read = true;
    } catch (const std::overflow_error&) {
        Check(characters > kLongestText, "HexToBytes overflowed on a text of fitting length");
        return reading;
    }
    Check(characters <= kLongestText, "HexToBytes took an overlong text");
    Check(IsHalfToEven(reading.n, characters), "HexToBytes' n is not half the length, a half to even");
    Check(reading.bytes.size() == static_cast<size_t>(reading.n) + 1, "HexToBytes did not give elements 0 to n");
    // Elements past the ceil(L / 2) the text fills are 0.
    for (size_t j = static_cast<size_t>(characters + 1) / 2; j < reading.bytes.size(); ++j)
        Check(reading.bytes[j] == 0, "HexToBytes left an element the text does not reach non-zero");
    return reading;
}

void FuzzLibraryHexToBytesAt(const std::string& text, int16_t start, const LibraryReading& reading)
{
    const int32_t characters = keylib::CharacterCount(text);
    const int32_t written = (characters + 1) / 2;
    std::array<uint8_t, 64> bytes;
    bytes.fill(0xEE);
    try {
        Check(keylib::HexToBytesAt(text, bytes, start) == 0, "HexToBytesAt gave other than 0");
    } catch (const std::overflow_error&) {
        Check(characters > kLongestText, "HexToBytesAt overflowed on a text of fitting length");
        return;
    } catch (const std::out_of_range&) {
        Check(characters <= kLongestText && written > 0 && (start < 0 || start + written > 64),
              "HexToBytesAt refused a range inside the array");
        return;
    }
    Check(reading.read, "HexToBytesAt took a text HexToBytes refuses");
    Check(written == 0 || (start >= 0 && start + written <= 64), "HexToBytesAt wrote outside the array");
    for (int32_t i = 0; i < 64; ++i) {
        const bool inside = i >= start && i < start + written;
        const uint8_t expected = inside ? reading.bytes[static_cast<size_t>(i - start)] : 0xEE;
        Check(bytes[static_cast<size_t>(i)] == expected, "HexToBytesAt wrote other than HexToBytes reads");
    }
}

void FuzzLibraryHexToInt(const std::string& text)
{
    const int32_t characters = keylib::CharacterCount(text);
    int32_t value = 0;
    try {
        value = keylib::HexToInt(text);
    } catch (const std::overflow_error&) {
        Check(characters >= 8, "HexToInt overflowed on a text of fewer than 8 characters");
        return;
    }
    Check(characters < 8, "HexToInt took a text of 8 or more characters");
    Check(value >= 0 && value < (int32_t{1} << (4 * characters)), "HexToInt gave more than its digits hold");
    if (IsAscii(text) && text.find('\0') == std::string::npos)
        Check(static_cast<uint32_t>(value) == keyclient::HexToInt(text.c_str()), "the two HexToInt differ");
}

// The bytes back as text, and that text read again: the same bytes.
void FuzzLibraryRoundTrip(const std::vector<uint8_t>& bytes)
{
    const auto count = static_cast<int32_t>(std::min<size_t>(bytes.size(), kLongestText / 2));
    const std::string text = keylib::BytesToHex(bytes, count);
    Check(text.size() == 2 * static_cast<size_t>(count), "BytesToHex gave other than two digits a byte");
    std::vector<uint8_t> back;
    const int32_t n = keylib::HexToBytes(text, back);
    Check(n == count && std::equal(bytes.begin(), bytes.begin() + count, back.begin()), "hex did not round-trip");
}

// The client reads a C text up to its NUL, into a buffer of exactly bytesSize bytes.
void FuzzClient(const std::string& input, size_t bytesSize, const LibraryReading& reading)
{
    const size_t length = std::strlen(input.c_str());
    const auto text = std::make_unique<char[]>(length + 1);  // exactly the text, so a read past it is seen
    std::memcpy(text.get(), input.c_str(), length + 1);
    const auto bytes = std::make_unique<uint8_t[]>(bytesSize);

    const size_t written = keyclient::HexToBytes(text.get(), bytes.get(), bytesSize);
    Check(written == std::min((length + 1) / 2, bytesSize), "the client did not read ceil(L / 2) bytes that fit");
    if (reading.read && length == input.size() && IsAscii(input))
        for (size_t j = 0; j < written; ++j)
            Check(bytes[j] == reading.bytes[j], "the two libraries read different bytes");

    // Written back as text: two digits a byte when they and the NUL fit, else an empty text.
    const size_t textSize = bytesSize;
    const auto hex = std::make_unique<char[]>(textSize);
    const bool fits = keyclient::BytesToHex(bytes.get(), written, hex.get(), textSize);
    Check(fits == (textSize > 0 && 2 * written + 1 <= textSize), "BytesToHex misjudged the room");
    if (!fits) {
        Check(textSize == 0 || hex[0] == '\0', "a refused BytesToHex left text");
        return;
    }
    Check(std::strlen(hex.get()) == 2 * written, "BytesToHex gave other than two digits a byte");
    const auto back = std::make_unique<uint8_t[]>(written + 1);
    Check(keyclient::HexToBytes(hex.get(), back.get(), written + 1) == written &&
              std::memcmp(back.get(), bytes.get(), written) == 0,
          "the client's hex did not round-trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t parameter = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const LibraryReading reading = FuzzLibraryHexToBytes(text);
    FuzzLibraryHexToBytesAt(text, static_cast<int8_t>(parameter), reading);
    FuzzLibraryHexToInt(text);
    FuzzLibraryRoundTrip(std::vector<uint8_t>(data, data + size));
    FuzzClient(text, parameter, reading);
    return 0;
}
