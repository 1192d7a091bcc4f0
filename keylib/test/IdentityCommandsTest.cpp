// The identity and mode commands: the request bytes on the wire, the status
// tests, and the answers' decoding.
#include <keysim/testing/SimulatedKeys.h>

#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::Bytes;
using keysim::testing::SimulatedKeys;

// The first count bytes of a report, or all of it when shorter, for comparing a prefix.
std::vector<uint8_t> Head(const std::vector<uint8_t>& report, size_t count)
{
    return std::vector<uint8_t>(report.begin(),
                                report.begin() + static_cast<std::ptrdiff_t>(std::min(count, report.size())));
}

struct WireCase {
    const char* name;
    std::function<ResultCode(Lumo&)> call;
    std::string request;  // the report's first bytes; the rest is zero
};

class RequestBytes : public testing::TestWithParam<WireCase> {};

TEST_P(RequestBytes, GoOutAsTheKeyExpects)
{
    const WireCase& c = GetParam();
    // A default one-key simulator; every command in the list must succeed on it.
    SimulatedKeys sim(1);
    Lumo lumo;
    EXPECT_EQ(c.call(lumo), result::Success);
    const auto requests = sim.Requests(0);
    // Exactly one request per command: none of these commands sends a second report.
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<uint8_t> expected = Bytes(c.request);
    EXPECT_EQ(Head(requests[0], expected.size()), expected);
    // Every byte beyond the listed ones must be zero, so a stray byte anywhere fails the case.
    for (size_t i = expected.size(); i < requests[0].size(); ++i)
        ASSERT_EQ(requests[0][i], 0) << "byte " << i;
    EXPECT_EQ(sim.Trace("get_feature", 0).size(), 1u);
}

// Shared outputs that the captureless lambdas below write into; their values are not checked here.
int16_t version;
int32_t id1;
int32_t id2;
std::string text;

// After 02 07, SetID sends the seed's first 8 bytes. Lower-case digits are accepted, extra digits
// are dropped, and a short or empty seed is zero-padded. SetHidOnly sends 00 for true and FF for
// false.
INSTANTIATE_TEST_SUITE_P(
    Commands, RequestBytes,
    testing::Values(
        WireCase{"IdVersion", [](Lumo& l) { return l.NT_GetIDVersion(version, ""); }, "02 01"},
        WireCase{"Ids", [](Lumo& l) { return l.GetID(id1, id2, ""); }, "02 02"},
        WireCase{"VersionEx", [](Lumo& l) { return l.NT_GetVersionEx(version, ""); }, "02 05"},
        WireCase{"SetId", [](Lumo& l) { return l.SetID("0102030405060708", ""); }, "02 07 01 02 03 04 05 06 07 08"},
        WireCase{"SetIdLongSeed", [](Lumo& l) { return l.SetID("a1b2c3d4e5f60718FFFF", ""); },
                 "02 07 A1 B2 C3 D4 E5 F6 07 18 00"},
        WireCase{"SetIdShortSeed", [](Lumo& l) { return l.SetID("01020304050607", ""); },
                 "02 07 01 02 03 04 05 06 07 00"},
        WireCase{"SetIdEmptySeed", [](Lumo& l) { return l.SetID("", ""); }, "02 07 00 00 00 00 00 00 00 00"},
        WireCase{"ProduceDate", [](Lumo& l) { return l.GetProduceDate(text, ""); }, "02 0F"},
        WireCase{"ReSet", [](Lumo& l) { return l.ReSet(""); }, "02 20 00"},
        WireCase{"ChipId", [](Lumo& l) { return l.GetChipID(text, ""); }, "02 53"},
        WireCase{"HidOnly", [](Lumo& l) { return l.SetHidOnly(true, ""); }, "02 55 00 00"},
        WireCase{"NotHidOnly", [](Lumo& l) { return l.SetHidOnly(false, ""); }, "02 55 FF 00"},
        WireCase{"UReadOnly", [](Lumo& l) { return l.SetUReadOnly(""); }, "02 56 00 00"}),
    [](const testing::TestParamInfo<WireCase>& param) { return std::string(param.param.name); });

struct RefusalCase {
    const char* command;
    std::function<ResultCode(Lumo&)> call;
};

TEST(WritingCommands, NonZeroStatusByteIsRefusal)
{
    // Each writing command is tried with a fault that makes the key answer a nonzero status to
    // that command byte.
    const RefusalCase cases[] = {
        {"07", [](Lumo& l) { return l.SetID("0102030405060708", ""); }},
        {"20", [](Lumo& l) { return l.ReSet(""); }},
        {"55", [](Lumo& l) { return l.SetHidOnly(true, ""); }},
        {"56", [](Lumo& l) { return l.SetUReadOnly(""); }},
    };
    for (const RefusalCase& c : cases) {
        SimulatedKeys sim(1, {}, std::string("0 status 1 command ") + c.command + "\n");
        Lumo lumo;
        EXPECT_EQ(c.call(lumo), result::KeyRefused) << c.command;
        // The refusal comes after one request, with no retry.
        EXPECT_EQ(sim.Requests(0).size(), 1u) << c.command;
    }
}

TEST(ReadingCommands, AcceptAnyAnswer)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) {
        config.keys[0].idVersion = 0xFF;
        config.keys[0].versionEx = 0x80;
    });
    Lumo lumo;
    int16_t idVersion = 0;
    int16_t versionEx = 0;
    EXPECT_EQ(lumo.NT_GetIDVersion(idVersion, ""), result::Success);
    EXPECT_EQ(lumo.NT_GetVersionEx(versionEx, ""), result::Success);
    // 0xFF and 0x80 come back as 255 and 128: the answer byte is widened without sign extension.
    EXPECT_EQ(idVersion, 255);
    EXPECT_EQ(versionEx, 128);
}

TEST(GetID, BigEndianIdsKeepTheirBitPattern)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) {
        config.keys[0].id1 = 0x00000102;
        config.keys[0].id2 = 0xFFFFFFFE;
    });
    Lumo lumo;
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_EQ(lumo.GetID(first, second, ""), result::Success);
    // The answer carries the IDs big-endian: 0x00000102 is 258, and 0xFFFFFFFE keeps its bits as
    // -2.
    EXPECT_EQ(first, 258);
    EXPECT_EQ(second, -2);
    EXPECT_EQ(Head(sim.Trace("get_feature", 0).at(0).report, 8), Bytes("00 00 01 02 FF FF FF FE"));
}

TEST(SetID, SeedBecomesTheKeysIds)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    // The seed's first four bytes become the first ID and the next four the second; 0x80000001
    // reads back negative as int32_t.
    EXPECT_EQ(lumo.SetID("8000000100000002", ""), result::Success);
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_EQ(lumo.GetID(first, second, ""), result::Success);
    EXPECT_EQ(first, static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(second, 2);
}

TEST(SetID, OverlongSeedIsRefusedBeforeAnythingIsHeldOrSent)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    // 32,767 characters exceed the hex parsing limit, so overflow_error is thrown before any
    // request goes out.
    EXPECT_THROW(lumo.SetID(std::string(32767, 'A'), ""), std::overflow_error);
    EXPECT_TRUE(sim.Requests(0).empty());
    EXPECT_EQ(lumo.ReSet(""), result::Success);  // "ex_sim" was not left held
}

TEST(GetChipID, MissingMarkerGivesBadStatusAndZeros)
{
    SimulatedKeys sim(1, {}, "0 no_marker\n");
    Lumo lumo;
    std::string chip = "previous";
    EXPECT_EQ(lumo.GetChipID(chip, ""), result::BadStatus);
    // The earlier "previous" text is replaced by 32 '0' characters on failure.
    EXPECT_EQ(chip, std::string(32, '0'));
    EXPECT_EQ(lumo.GetChipID(chip, ""), result::Success);  // the fault applied once
    EXPECT_EQ(chip.size(), 32u);
    EXPECT_NE(chip, std::string(32, '0'));
}

TEST(GetChipID, UpperCaseHexOfAnswerBytes1To16)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) {
        // Byte i is i * 17, so the bytes run 0x00, 0x11, … 0xFF and the hex reads as the pairs 00
        // to FF.
        for (uint8_t i = 0; i < 16; ++i)
            config.keys[0].chipId[i] = static_cast<uint8_t>(i * 17);
    });
    Lumo lumo;
    std::string chip;
    EXPECT_EQ(lumo.GetChipID(chip, ""), result::Success);
    EXPECT_EQ(chip, "00112233445566778899AABBCCDDEEFF");
}

TEST(ShortCommands, FailedAnswerGivesSendFailed)
{
    // Every answer read fails, so any command that reads one gives SendFailed; ReSet failing too
    // shows that it reads an answer.
    SimulatedKeys sim(1, {}, "0 get_feature error 31 count *\n");
    Lumo lumo;
    int16_t value = 3;
    std::string chip;
    EXPECT_EQ(lumo.NT_GetIDVersion(value, ""), result::SendFailed);
    // A failed read leaves the integer output as it was, while the chip ID is zero-filled.
    EXPECT_EQ(value, 3);
    EXPECT_EQ(lumo.GetChipID(chip, ""), result::SendFailed);
    EXPECT_EQ(chip, std::string(32, '0'));
    EXPECT_EQ(lumo.ReSet(""), result::SendFailed);
}

TEST(ShortCommands, FailedRequestGivesSendFailedAndNoRead)
{
    SimulatedKeys sim(1, {}, "0 set_feature error 31 count *\n");
    Lumo lumo;
    std::string date = "kept";
    EXPECT_EQ(lumo.GetProduceDate(date, ""), result::SendFailed);
    EXPECT_EQ(date, "kept");
    // With the request failed, no answer read is tried and the output string keeps its value.
    EXPECT_TRUE(sim.Trace("get_feature", 0).empty());
}

TEST(GetProduceDate, StampAsHexAndAsDate)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) {
        config.keys[0].productionStamp = {0x15, 0x03, 0x11, 0x0A, 0x1E, 0x2D, 0x00, 0x01};
    });
    Lumo lumo;
    std::string date;
    EXPECT_EQ(lumo.GetProduceDate(date, ""), result::Success);
    EXPECT_EQ(date, "1503110A1E2D0001");
    // Each stamp byte is read as a decimal field: 0x15 is 21, shown as 2021, then 3, 17, 10, 30
    // and 45, and the last two bytes 00 01 give serial 1.
    EXPECT_EQ(lumo.SnToProduceDate(date), "2021年3月17日10时30分45秒--序号：1");
}

}  // namespace
}  // namespace keylib
