/*
 * Tests the code page conversions. Pinned and ordinary characters must convert to exact GBK bytes
 * in both directions. Chinese texts of the programs must round-trip, with AnsiLength matching the
 * converted byte count. Characters with no GBK form and bytes that form no character must become
 * '?' toward GBK and U+FFFD back to UTF-8, one for each unit the converters step over.
 */
#include <platform/ansi.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ansi::AnsiLength;
using platform::ansi::FromAnsi;
using platform::ansi::ToAnsi;

// One parameter row: a name, used as the test's name, and the same text in both encodings.
struct CodePageCase {
    const char* name;
    std::string utf8;
    std::string gbk;
};

// Characters whose code page 936 form the programs depend on, both directions.
class CodePageForms : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageForms, ConvertBothWays)
{
    const CodePageCase& c = GetParam();
    EXPECT_EQ(ToAnsi(c.utf8), c.gbk);
    EXPECT_EQ(FromAnsi(c.gbk), c.utf8);
}

// Besides the three characters pinned in the table, these rows check conversions done by iconv,
// and that ASCII passes through unchanged, embedded NUL included.
INSTANTIATE_TEST_SUITE_P(
    Pinned, CodePageForms,
    testing::Values(CodePageCase{"ascii", "Lumo-32K", "Lumo-32K"}, CodePageCase{"euro", "\u20AC", "\x80"},
                    CodePageCase{"middle_dot", "\u00B7", "\xA1\xA4"}, CodePageCase{"em_dash", "\u2014", "\xA1\xAA"},
                    CodePageCase{"ellipsis", "\u2026", "\xA1\xAD"},
                    CodePageCase{"ideographic_space", "\u3000", "\xA1\xA1"},
                    CodePageCase{"fullwidth_colon", "\uFF1A", "\xA3\xBA"}, CodePageCase{"year", "年", "\xC4\xEA"},
                    CodePageCase{"embedded_nul", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<CodePageCase>& param) { return std::string(param.param.name); });

TEST(AnsiRoundTrip, ChineseTextsOfThePrograms)
{
    for (const std::string text : {"加载SetupApi动态库时错误。", "序号：", "2021年3月17日10时30分45秒--序号：1",
                                   "%s,错误码是：%d", "应用程序向导生成的本地应用程序", "错误"}) {
        const std::string gbk = ToAnsi(text);
        // Every listed text holds Chinese characters, so its GBK bytes must differ from its UTF-8
        // bytes.
        EXPECT_NE(gbk, text);
        EXPECT_EQ(FromAnsi(gbk), text) << text;
        EXPECT_EQ(AnsiLength(text), gbk.size());
    }
    EXPECT_EQ(ToAnsi("序号："), "\xD0\xF2\xBA\xC5\xA3\xBA");
}

TEST(AnsiLength, CountsTwoBytesPerChineseCharacter)
{
    EXPECT_EQ(AnsiLength(""), 0u);
    EXPECT_EQ(AnsiLength("abc"), 3u);
    // Four Chinese characters at two bytes each plus eight ASCII letters make 12.
    EXPECT_EQ(AnsiLength("加载SetupApi"), 12u);
    EXPECT_EQ(AnsiLength("\u20AC"), 1u);
    // U+1F600 takes four UTF-8 bytes but becomes a single '?'.
    EXPECT_EQ(AnsiLength("\U0001F600"), 1u);  // no GBK form: one '?'
}

TEST(ToAnsi, CharacterWithoutGbkFormBecomesQuestionMark)
{
    EXPECT_EQ(ToAnsi("a\u0E01b"), "a?b");    // Thai letter
    EXPECT_EQ(ToAnsi("\U0001F600x"), "?x");  // outside the basic plane
    EXPECT_EQ(ToAnsi("\uE000"), "?");        // private use
}

TEST(ToAnsi, InvalidUtf8BecomesQuestionMark)
{
    EXPECT_EQ(ToAnsi("a\xFF"
                     "b"),
              "a?b");
    // ToAnsi drops only one byte after a rejected sequence, so each byte of a bad sequence gives
    // its own '?'; E5 8A gives two.
    EXPECT_EQ(ToAnsi("\xE5\x8A"), "??");       // cut three-byte sequence
    EXPECT_EQ(ToAnsi("\xC0\xAF"), "??");       // overlong '/'
    EXPECT_EQ(ToAnsi("\xED\xA0\x80"), "???");  // surrogate
}

TEST(FromAnsi, UndecodableBytesBecomeReplacementCharacter)
{
    EXPECT_EQ(FromAnsi("a\xFF"
                       "b"),
              "a\uFFFD"
              "b");
    EXPECT_EQ(FromAnsi("\xC4"), "\uFFFD");  // lead byte at the end
    // 0x0A is no trail byte, so only C4 is consumed and the newline is kept.
    EXPECT_EQ(FromAnsi("\xC4\x0A"
                       "z"),
              "\uFFFD\nz");  // lead byte without trail keeps the next byte
    // AA A1 is a lead byte followed by a trail byte, so the pair is dropped whole for one U+FFFD,
    // and z is kept.
    EXPECT_EQ(FromAnsi("\xAA\xA1"
                       "z"),
              "\uFFFD"
              "z");  // a pair naming no character is one character
}

}  // namespace
