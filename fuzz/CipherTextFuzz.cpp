// Fuzzes the two readers of cipher texts: any bytes, and the text they make
// read as GBK, as the hex text of StrDec and of SM2_DecString. Neither may crash or read past a buffer. StrDec gives a
// text without NUL, raising only for an overlong text or, with a key text of 35
// characters, when the text holds a block to decrypt. SM2_DecString on a key
// that is not there refuses a text the arrays cannot carry with out_of_range,
// else answers -92 with one NUL per plain byte of the text's chunks.
#include "core/HexText.h"
#include <keylib/Lumo.h>
#include <keylib/ResultCode.h>

#include <platform/ansi.h>

#include <stdexcept>
#include <string>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

constexpr int32_t kLongestHexText = 32766;

void FuzzStrDec(keylib::Lumo& lumo, const std::string& text)
{
    const int32_t characters = keylib::CharacterCount(text);
    try {
        const std::string plain = lumo.StrDec(text, "00112233445566778899AABBCCDDEEFF");
        Check(plain.find('\0') == std::string::npos, "StrDec kept a NUL");
        Check(characters <= kLongestHexText, "StrDec took an overlong text");
    } catch (const std::overflow_error&) {
        Check(characters > kLongestHexText, "StrDec overflowed on a text of fitting length");
    }
    try {
        lumo.StrDec(text, std::string(35, 'F'));
        Check(characters < 15, "StrDec read a 35-character key for a block");
    } catch (const std::out_of_range&) {
        Check(characters >= 15 && characters <= kLongestHexText, "StrDec refused a text without a block");
    } catch (const std::overflow_error&) {
        Check(characters > kLongestHexText, "StrDec overflowed on a text of fitting length");
    }
}

void FuzzSm2DecString(keylib::Lumo& lumo, const std::string& text)
{
    std::string plain = "untouched";
    try {
        const keylib::ResultCode code = lumo.SM2_DecString(text, plain, "123456", "/nonexistent/lumo-fuzz-key");
        Check(code == keylib::result::NoKey, "SM2_DecString reached a key that is not there");
    } catch (const std::out_of_range&) {
        Check(plain == "untouched", "SM2_DecString wrote its output before refusing");
        return;
    } catch (const std::overflow_error&) {
        Check(keylib::CharacterCount(text) > kLongestHexText, "SM2_DecString overflowed on a fitting text");
        return;
    }
    const auto n = static_cast<int32_t>(platform::ansi::AnsiLength(text)) / 2;
    Check(n >= 97, "SM2_DecString took fewer than 97 cipher bytes");
    Check(plain.find_first_not_of('\0') == std::string::npos, "SM2_DecString's output after -92 is not all NUL");
    Check(plain.size() <= static_cast<size_t>(n), "SM2_DecString gave more plain bytes than cipher bytes");
}

// Bytes that are no UTF-8 text: no crash, and no error but the two refusals.
void FuzzRawBytes(keylib::Lumo& lumo, const std::string& bytes)
{
    std::string plain;
    try {
        lumo.StrDec(bytes, "0123");
        lumo.SM2_DecString(bytes, plain, "123456", "/nonexistent/lumo-fuzz-key");
    } catch (const std::out_of_range&) {
    } catch (const std::overflow_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    keylib::Lumo lumo;
    FuzzRawBytes(lumo, bytes);
    // The texts the methods take are UTF-8: the bytes read as GBK make one, with
    // double-byte characters where the bytes allow.
    const std::string text = platform::ansi::FromAnsi(bytes);
    FuzzStrDec(lumo, text);
    FuzzSm2DecString(lumo, text);
    return 0;
}
