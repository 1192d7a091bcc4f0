// GBK conversions on glibc iconv, with the code page's own forms of a few
// characters held in a table so they do not depend on the iconv tables.
#include <platform/ansi.h>

#include <iconv.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "Utf8.h"

namespace platform::ansi {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char kNoAnsiForm = '?';

struct CodePageForm {
    char32_t codePoint;
    std::string_view gbk;
};

// Characters whose code page 936 form is pinned here rather than left to iconv.
constexpr std::array<CodePageForm, 3> kCodePageForms{{
    {0x20AC, "\x80"},      // euro sign: the code page's one single-byte addition
    {0x00B7, "\xA1\xA4"},  // middle dot
    {0x2014, "\xA1\xAA"},  // em dash
}};

// An iconv descriptor for one conversion call, opened when the first character
// needs it: most texts are ASCII, or only hold characters pinned above.
class Converter {
public:
    Converter(const char* to, const char* from) : to_(to), from_(from) {}
    ~Converter()
    {
        if (usable())
            iconv_close(descriptor_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole of input, one character, or gives nothing.
    std::optional<std::string> convert(std::string_view input)
    {
        if (!opened_) {
            descriptor_ = iconv_open(to_, from_);
            opened_ = true;
        }
        if (!usable())
            return std::nullopt;
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        std::string in(input);
        std::array<char, 16> out{};
        char* inPtr = in.data();
        size_t inLeft = in.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        if (iconv(descriptor_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::nullopt;
        return std::string(out.data(), out.size() - outLeft);
    }

private:
    bool usable() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    const char* to_;
    const char* from_;
    bool opened_ = false;
    iconv_t descriptor_ = reinterpret_cast<iconv_t>(-1);
};

// ASCII is the same bytes in UTF-8 and in the code page.
bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char32_t DecodeUtf8(std::string_view character)
{
    const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
    switch (character.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

}  // namespace

std::string ToAnsi(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string gbk;
    gbk.reserve(utf8.size());
    Converter converter("GBK", "UTF-8");
    while (!utf8.empty()) {
        const size_t length = detail::Utf8CharLength(utf8);
        if (length == 0) {  // a byte that starts no character
            gbk.push_back(kNoAnsiForm);
            utf8.remove_prefix(1);
            continue;
        }
        const std::string_view character = utf8.substr(0, length);
        utf8.remove_prefix(length);
        if (length == 1) {
            gbk.append(character);
            continue;
        }
        const char32_t codePoint = DecodeUtf8(character);
        bool pinned = false;
        for (const CodePageForm& form : kCodePageForms) {
            if (form.codePoint == codePoint) {
                gbk.append(form.gbk);
                pinned = true;
                break;
            }
        }
        if (pinned)
            continue;
        const std::optional<std::string> converted = converter.convert(character);
        // iconv may map a character to a form outside GBK's two-byte range; only a real GBK form counts.
        if (converted && !converted->empty() && converted->size() <= 2)
            gbk.append(*converted);
        else
            gbk.push_back(kNoAnsiForm);
    }
    return gbk;
}

std::string FromAnsi(std::string_view gbk)
{
    if (IsAscii(gbk))
        return std::string(gbk);
    std::string utf8;
    utf8.reserve(gbk.size() * 3 / 2);
    Converter converter("UTF-8", "GBK");
    while (!gbk.empty()) {
        const auto lead = static_cast<unsigned char>(gbk[0]);
        if (lead < 0x80) {
            utf8.push_back(gbk[0]);
            gbk.remove_prefix(1);
            continue;
        }
        const size_t length = (IsLeadByte(lead) && gbk.size() >= 2) ? 2 : 1;
        const std::string_view character = gbk.substr(0, length);
        bool pinned = false;
        for (const CodePageForm& form : kCodePageForms) {
            if (form.gbk == character) {
                detail::AppendUtf8(utf8, form.codePoint);
                pinned = true;
                break;
            }
        }
        if (pinned) {
            gbk.remove_prefix(length);
            continue;
        }
        const std::optional<std::string> converted = length == 2 ? converter.convert(character) : std::nullopt;
        if (converted && !converted->empty()) {
            utf8.append(*converted);
            gbk.remove_prefix(2);
        } else {
            detail::AppendUtf8(utf8, kReplacementCharacter);
            // A well-formed pair that names no character is one unknown character;
            // a lead byte followed by no trail byte is one on its own.
            const bool wellFormedPair = length == 2 && IsTrailByte(static_cast<unsigned char>(character[1]));
            gbk.remove_prefix(wellFormedPair ? 2 : 1);
        }
    }
    return utf8;
}

size_t AnsiLength(std::string_view utf8) { return IsAscii(utf8) ? utf8.size() : ToAnsi(utf8).size(); }

}  // namespace platform::ansi
