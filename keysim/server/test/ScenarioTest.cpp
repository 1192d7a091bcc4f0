/*
 * Tests ParseScenario, which turns scenario text into one fault rule per line, each with a device,
 * a kind and options such as a value, count, skip, hex command byte or the delivered flag. The
 * well-formed cases check each option's value and the defaults. The malformed cases check that the
 * parser throws std::runtime_error.
 */
#include <keysim/server/Scenario.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace keysim {
namespace {

TEST(Scenario, ReadsEveryFaultWithItsOptions)
{
    // Ten lines go in: the comment-only line and the blank line yield no rule, which is why eight
    // rules are expected.
    const Scenario s = ParseScenario("# faults\n"
                                     "0 held\n"
                                     "\n"
                                     "hid-1 set_feature error 121 count 3 command 87 delivered  # trailing comment\n"
                                     "drive-E get_feature error 31 count *\n"
                                     "2 no_marker\n"
                                     "2 status -8 command 9D\n"
                                     "3 report_length 600\n"
                                     "3 short 4 count 2\n"
                                     "4 unplug_after 10\n");
    ASSERT_EQ(s.rules.size(), 8u);
    EXPECT_EQ(s.rules[0].kind, FaultKind::Held);
    EXPECT_EQ(s.rules[1].kind, FaultKind::SetFeatureError);
    EXPECT_EQ(s.rules[1].device, "hid-1");
    EXPECT_EQ(s.rules[1].value, 121);
    EXPECT_EQ(s.rules[1].count, 3);
    EXPECT_EQ(s.rules[1].command, uint8_t{0x87});
    EXPECT_TRUE(s.rules[1].delivered);
    // The rule keeps its source text with the trailing "#" comment and the spaces before it
    // removed.
    EXPECT_EQ(s.rules[1].text, "hid-1 set_feature error 121 count 3 command 87 delivered");
    EXPECT_EQ(s.rules[2].count, kCountAlways);
    // With no count option the count is 1, while "count *" in the rule above gives kCountAlways.
    EXPECT_EQ(s.rules[3].count, 1);
    EXPECT_EQ(s.rules[4].value, -8);
    // Command bytes are read as hex, so "9D" becomes 0x9D, just as "87" became 0x87.
    EXPECT_EQ(s.rules[4].command, uint8_t{0x9D});
    EXPECT_EQ(s.rules[5].value, 600);
    EXPECT_EQ(s.rules[6].count, 2);
    EXPECT_EQ(s.rules[7].kind, FaultKind::UnplugAfter);
    EXPECT_EQ(s.rules[7].line, 10);
}

TEST(Scenario, MalformedLinesAreErrors)
{
    const char* bad[] = {
        "0",
        "0 explode",
        "0 set_feature 121",
        "0 get_feature error",
        "0 get_feature error x",
        "0 status 40000",
        "0 report_length 1",
        "0 report_length 65536",  // FeatureReportByteLength is 16 bits
        "0 short -1",
        "0 held count 2",
        "0 no_marker command 53",
        "0 status 1 count 0",
        "0 status 1 command 1FF",
        "0 get_feature error 121 delivered",
        "0 unplug_after",
    };
    // The streamed line names the failing case in the test output.
    for (const char* line : bad)
        EXPECT_THROW(ParseScenario(line), std::runtime_error) << line;
}

TEST(Scenario, AnswerByteAndSkip)
{
    // answer_byte takes a decimal value and then a hex byte, so "8 54" gives value 8 and byte
    // 0x54.
    const Scenario s = ParseScenario("0 answer_byte 8 54 command 08 count 2\n"
                                     "0 set_feature error 31 skip 2 command 13\n");
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_EQ(s.rules[0].kind, FaultKind::AnswerByte);
    EXPECT_EQ(s.rules[0].value, 8);
    EXPECT_EQ(s.rules[0].answerByte, 0x54);
    EXPECT_EQ(s.rules[0].command, uint8_t{0x08});
    EXPECT_EQ(s.rules[0].count, 2);
    EXPECT_EQ(s.rules[1].skip, 2);
    // A skip leaves the count at its default of 1.
    EXPECT_EQ(s.rules[1].count, 1);
    // "154" read as hex is 0x154, which does not fit in a byte, and held takes no skip, so every
    // one of these lines must throw.
    for (const char* line : {"0 answer_byte 8", "0 answer_byte x 54", "0 answer_byte 8 154", "0 held skip 1",
                             "0 status 1 skip -1", "0 status 1 skip"})
        EXPECT_THROW(ParseScenario(line), std::runtime_error) << line;
}

}  // namespace
}  // namespace keysim
