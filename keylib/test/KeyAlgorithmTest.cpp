// The algorithm computed in the key against simulated keys: key loads on the
// wire, the transform's marker, and the encrypted-text frame over the key's blocks.
#include <keysim/testing/SimulatedKeys.h>

#include "core/HexText.h"
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::Bytes;
using keysim::testing::Concat;
using keysim::testing::Fill;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;

// Used as both four-byte passwords in the SetCal tests; each goes out as four 0xFF bytes.
const std::string kFresh = "FFFFFFFF";
const std::string kKey = "00112233445566778899AABBCCDDEEFF";
// Each wire test runs under every one of these report lengths. The checked bytes all lie in the
// first 12, so they fit even the 65-byte report.
const uint32_t kReportLengths[] = {65, 133, 256};

// The returned Adjust only changes the simulated server's report length; every other setting stays
// at its default.
keysim::testing::Adjust ReportLength(uint32_t length)
{
    return [length](keysim::ServerConfig& config) { config.reportLength = length; };
}

// Binds one algorithm's load and transform command bytes to the Lumo methods that load its key,
// transform one block and encrypt a text, so each TEST_P runs the same checks on both.
struct Algorithm {
    const char* name;
    uint8_t loadCommand;
    uint8_t transformCommand;
    std::function<ResultCode(Lumo&, const std::string&)> load;
    std::function<ResultCode(Lumo&, const std::vector<uint8_t>&, std::vector<uint8_t>&)> cal;
    std::function<ResultCode(Lumo&, const std::string&, std::string&)> enc;
};

const Algorithm kAlgorithms[] = {
    {"first", 0x09, 0x08, [](Lumo& l, const std::string& k) { return l.SetCal_2(k, ""); },
     [](Lumo& l, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) { return l.Cal(in, out, ""); },
     [](Lumo& l, const std::string& in, std::string& out) { return l.EncString(in, out, ""); }},
    {"second", 0x0D, 0x0C, [](Lumo& l, const std::string& k) { return l.SetCal_New(k, ""); },
     [](Lumo& l, const std::vector<uint8_t>& in, std::vector<uint8_t>& out) { return l.Cal_New(in, out, ""); },
     [](Lumo& l, const std::string& in, std::string& out) { return l.EncString_New(in, out, ""); }},
};

class EachAlgorithm : public testing::TestWithParam<Algorithm> {};

// kKey's second half, 8899AABBCCDDEEFF, goes out first behind selector byte 00. The first half
// follows behind selector 01. Each request ends with a 00 byte.
TEST_P(EachAlgorithm, KeyGoesOutLastHalfFirst)
{
    const Algorithm& a = GetParam();
    const std::string half0 = " 00 88 99 AA BB CC DD EE FF 00";
    const std::string half1 = " 01 00 11 22 33 44 55 66 77 00";
    // Digits from the 33rd on are not sent; 30 digits still make 16 bytes.
    const std::pair<std::string, std::string> keys[] = {
        {kKey, HexByte(a.loadCommand) + half0},
        {kKey + "ABCD", HexByte(a.loadCommand) + half0},
        {kKey.substr(0, 30), HexByte(a.loadCommand) + " 00 88 99 AA BB CC DD EE 00 00"},
    };
    // A fresh simulator and Lumo are built for each length and key, so requests from earlier loads
    // never mix in.
    for (uint32_t length : kReportLengths) {
        for (const auto& [key, firstRequest] : keys) {
            SimulatedKeys sim(1, ReportLength(length));
            Lumo lumo;
            EXPECT_EQ(a.load(lumo, key), result::Success);
            const auto requests = sim.Requests(0);
            ASSERT_EQ(requests.size(), 2u);
            // The 12 bytes are report ID 02, the load command, the half selector, eight key bytes
            // and a trailing 00. For 30 digits the second half is only seven bytes,
            // 8899AABBCCDDEE, so its eighth byte goes out as 00.
            EXPECT_EQ(Slice(requests[0], 0, 12), Bytes("02 " + firstRequest)) << key;
            EXPECT_EQ(Slice(requests[1], 0, 12), Bytes("02 " + HexByte(a.loadCommand) + half1)) << key;
        }
    }
}

TEST_P(EachAlgorithm, RefusedFirstHalfSendsNoSecond)
{
    const Algorithm& a = GetParam();
    // The scenario makes key 0 answer status 1 to the load command, which the library reports as
    // KeyRefused.
    SimulatedKeys sim(1, {}, "0 status 1 command " + HexByte(a.loadCommand) + "\n");
    Lumo lumo;
    EXPECT_EQ(a.load(lumo, kKey), result::KeyRefused);
    // Only the first half was sent, because the refusal ends the load before the second request.
    EXPECT_EQ(sim.Requests(0).size(), 1u);
}

TEST_P(EachAlgorithm, ShortKeyTextIsRefusedBeforeTheKey)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    // A 29-digit key, a 7-byte block and a 32768-character text are all rejected by throwing,
    // before any key is opened.
    EXPECT_THROW(GetParam().load(lumo, kKey.substr(0, 29)), std::out_of_range);
    std::vector<uint8_t> in(7), out(8);
    EXPECT_THROW(GetParam().cal(lumo, in, out), std::out_of_range);
    std::string hex;
    EXPECT_THROW(GetParam().enc(lumo, std::string(32768, 'a'), hex), std::overflow_error);
    EXPECT_TRUE(sim.Trace("open", 0).empty());
    EXPECT_EQ(GetParam().load(lumo, kKey), result::Success);  // "ex_sim" is free
}

TEST_P(EachAlgorithm, TransformIsDeterministicAndKeyed)
{
    const Algorithm& a = GetParam();
    for (uint32_t length : kReportLengths) {
        SimulatedKeys sim(1, ReportLength(length));
        Lumo lumo;
        const std::vector<uint8_t> block = Bytes("01 02 03 04 05 06 07 08");
        std::vector<uint8_t> first(8), again(8), rekeyed(8);
        ASSERT_EQ(a.load(lumo, kKey), result::Success);
        EXPECT_EQ(a.cal(lumo, block, first), result::Success);
        EXPECT_EQ(a.cal(lumo, block, again), result::Success);
        // The reversed key must give a different block, which shows that the transform depends on
        // the loaded key.
        ASSERT_EQ(a.load(lumo, "FFEEDDCCBBAA99887766554433221100"), result::Success);
        EXPECT_EQ(a.cal(lumo, block, rekeyed), result::Success);
        EXPECT_EQ(first, again);
        EXPECT_NE(first, block);
        EXPECT_NE(first, rekeyed);
        const auto requests = sim.Requests(0);
        // Requests 0 and 1 are the two key halves, so request 2 is the first transform. It carries
        // 02, the transform command, the eight block bytes and then 00.
        EXPECT_EQ(Slice(requests[2], 0, 11), Concat({Bytes("02"), {a.transformCommand}, block, Bytes("00")}));
    }
}

TEST_P(EachAlgorithm, MissingMarkerStillDeliversTheBlock)
{
    const Algorithm& a = GetParam();
    // The scenario puts 0x54 into byte 8 of the answer to the transform command. Byte 8 is where
    // the library looks for its marker.
    SimulatedKeys sim(1, {}, "0 answer_byte 8 54 command " + HexByte(a.transformCommand) + "\n");
    Lumo lumo;
    std::vector<uint8_t> out(8);
    // Without the marker the call returns NoMarker, yet out still gets the answer's first eight
    // bytes.
    EXPECT_EQ(a.cal(lumo, Fill(8, 0x33), out), result::NoMarker);
    const auto answers = sim.Trace("get_feature", 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].report[8], 0x54);
    EXPECT_EQ(out, Slice(answers[0].report, 0, 8));
}

// The text plus its NUL is padded with zeros to at least eight bytes, and only whole 8-byte blocks
// are transformed. The empty text becomes one zero block, equal to the transform of eight zeros.
// "abcdefghi" plus its NUL is ten bytes, so one block is transformed and a two-byte tail is left.
TEST_P(EachAlgorithm, EncryptedTextOverTheKeysBlocks)
{
    const Algorithm& a = GetParam();
    for (uint32_t length : kReportLengths) {
        SimulatedKeys sim(1, ReportLength(length));
        Lumo lumo;
        std::vector<uint8_t> zeros(8);
        std::vector<uint8_t> abcdefgh(8);
        ASSERT_EQ(a.cal(lumo, Fill(8, 0), zeros), result::Success);
        ASSERT_EQ(a.cal(lumo, Bytes("61 62 63 64 65 66 67 68"), abcdefgh), result::Success);
        std::string hex;
        EXPECT_EQ(a.enc(lumo, "", hex), result::Success);
        EXPECT_EQ(hex, BytesToHex(zeros, 8));
        EXPECT_EQ(a.enc(lumo, "abcdefghi", hex), result::Success);
        EXPECT_EQ(hex, BytesToHex(abcdefgh, 8) + "6900");         // the ninth byte and the NUL in clear
        EXPECT_EQ(sim.Commands(0), Fill(4, a.transformCommand));  // one exchange per text
        // Request 2 is the encryption of the empty text. Its eight data bytes, starting at offset
        // 2, are all zero.
        EXPECT_EQ(Slice(sim.Requests(0)[2], 2, 8), Fill(8, 0));
    }
}

TEST_P(EachAlgorithm, EncryptedTextWithoutAKeyIsThePaddedText)
{
    // With no key present the text comes back padded but not transformed, and the result is NoKey.
    SimulatedKeys none(0);
    Lumo lumo;
    std::string hex;
    EXPECT_EQ(GetParam().enc(lumo, "abc", hex), result::NoKey);
    EXPECT_EQ(hex, "6162630000000000");
}

TEST_P(EachAlgorithm, FailedSecondBlockLeavesTheRestPlain)
{
    const Algorithm& a = GetParam();
    // The scenario skips one transform command and fails the set_feature of the next. So the first
    // block is transformed and the second fails to send.
    SimulatedKeys sim(1, {}, "0 set_feature error 31 skip 1 command " + HexByte(a.transformCommand) + "\n");
    Lumo lumo;
    std::string hex;
    const std::string text = "0123456789abcdefXYZ";  // 19 bytes: two blocks and a tail of four
    // The call returns SendFailed but still fills hex. The first block holds the key's answer; the
    // second block and the tail are the text's own bytes.
    EXPECT_EQ(a.enc(lumo, text, hex), result::SendFailed);
    const auto answers = sim.Trace("get_feature", 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(hex, BytesToHex(answers[0].report, 8) + "3839616263646566" + "58595A00");
    // The same first block again, now with the second transformed as well.
    EXPECT_EQ(a.enc(lumo, text, hex), result::Success);
    // Transforms are deterministic, so the first block matches the answer from the failed call.
    EXPECT_EQ(hex.substr(0, 16), BytesToHex(answers[0].report, 8));
    EXPECT_NE(hex.substr(16, 16), "3839616263646566");
}

INSTANTIATE_TEST_SUITE_P(Algorithms, EachAlgorithm, testing::ValuesIn(kAlgorithms),
                         [](const testing::TestParamInfo<Algorithm>& param) { return std::string(param.param.name); });

// The first request is 02 06 00 00 08, then both passwords as eight 0xFF bytes, then the two
// halves. Each half is padded on the left to four bytes: "1234" becomes 00 00 12 34 and "5"
// becomes 00 00 00 05. The second call's "0" passwords turn into eight zero bytes from offset 5,
// and the key refuses them.
TEST(SetCal, PaddedHalvesUnderTheWritePassword)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    EXPECT_EQ(lumo.SetCal(kFresh, kFresh, "1234", "5", ""), result::Success);
    EXPECT_EQ(lumo.SetCal("0", "0", "1", "1", ""), result::KeyRefused);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Slice(requests[0], 0, 22),
              Concat({Bytes("02 06 00 00 08"), Fill(8, 0xFF), Bytes("00 00 12 34 00 00 00 05 00")}));
    EXPECT_EQ(Slice(requests[1], 5, 8), Fill(8, 0));
}

// Before and after SetCal, each block is run through both Cal and Cal_New. Only Cal's output may
// change.
TEST(SetCal, ItsKeyChangesTheFirstTransformOnly)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    const std::vector<uint8_t> block = Bytes("10 20 30 40 50 60 70 80");
    std::vector<uint8_t> before(8), beforeNew(8), after(8), afterNew(8);
    ASSERT_EQ(lumo.Cal(block, before, ""), result::Success);
    ASSERT_EQ(lumo.Cal_New(block, beforeNew, ""), result::Success);
    ASSERT_EQ(lumo.SetCal(kFresh, kFresh, "01020304", "05060708", ""), result::Success);
    ASSERT_EQ(lumo.Cal(block, after, ""), result::Success);
    ASSERT_EQ(lumo.Cal_New(block, afterNew, ""), result::Success);
    EXPECT_NE(before, after);
    EXPECT_EQ(beforeNew, afterNew);
    EXPECT_NE(before, beforeNew);  // the two transforms differ under the same (fresh) keys
}

}  // namespace
}  // namespace keylib
