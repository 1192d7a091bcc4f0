// The key program's services: a function run by name, the variables and the API
// parameter block in chunks, and the function number, as seen on the wire.
#include <keysim/testing/SimulatedKeys.h>

#include "src/KeyProgramCommands.h"
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include "RequestBytes.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keylib::test::ExpectZeroFrom;
using keylib::test::Pattern;
using keysim::testing::Bytes;
using keysim::testing::Concat;
using keysim::testing::Fill;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;

// The low 16 bits, little-endian. For example, 32949 gives B5 80.
std::vector<uint8_t> Word(int32_t value)
{
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
}

TEST(RunFuntion, NameOf24BytesGoesOutWithItsZeroAnd25IsRefused)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    const std::string name24(24, 'f');
    // The simulated key knows no function of this name, and its program status is passed through
    // as the result.
    EXPECT_EQ(lumo.RunFuntion(name24, ""), keysim::program_status::kUnknownFunction);
    // A 25-byte name is refused without any request; the request count checked below shows that.
    EXPECT_EQ(lumo.RunFuntion(std::string(25, 'f'), ""), result::FunctionNameTooLong);
    EXPECT_EQ(lumo.RunFuntion("函数函数函数函数函数函数函", ""), result::FunctionNameTooLong);  // 26 ANSI bytes
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 1u);
    // The request is 02, command 0x82 and the 24 name bytes. Zeros follow from byte 26 on.
    EXPECT_EQ(Slice(requests[0], 0, 26), Concat({Bytes("02 82"), Fill(24, 'f')}));
    ExpectZeroFrom(requests[0], 26);  // byte 26, the name's zero, and the rest
}

TEST(RunFuntion, AKnownFunctionRunsInTheKey)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    // Each run of Increment adds one to the 16-bit counter at variable position 0. After two runs
    // it reads 02 00.
    EXPECT_EQ(lumo.RunFuntion("Increment", ""), result::Success);
    EXPECT_EQ(lumo.RunFuntion("Increment", ""), result::Success);
    std::vector<uint8_t> counter(2, 0xEE);
    EXPECT_EQ(lumo.GetVar(counter, 0, 2, ""), result::Success);
    EXPECT_EQ(counter, Bytes("02 00"));
    EXPECT_EQ(Slice(sim.Requests(0)[0], 0, 12), Bytes("02 82 49 6E 63 72 65 6D 65 6E 74 00"));
}

// One chunk as the test expects it: the variable position sent, the chunk's offset in the data,
// and its length m.
struct Chunk {
    int32_t position;  // as it goes out: its low 16 bits
    size_t offset;
    size_t m;
};

TEST(Variables, WrittenAndReadIn249ByteChunksFromTheirPositions)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    const std::vector<uint8_t> data = Pattern(600);
    EXPECT_EQ(lumo.SetVar(data, 100, 600, ""), result::Success);
    std::vector<uint8_t> back(600, 0xEE);
    EXPECT_EQ(lumo.GetVar(back, 100, 600, ""), result::Success);
    EXPECT_EQ(back, data);

    // The 600 bytes from position 100 split into 249 + 249 + 102. The positions advance by the
    // chunk length: 100, 349, 598.
    const Chunk chunks[] = {{100, 0, 249}, {349, 249, 249}, {598, 498, 102}};
    const auto requests = sim.Requests(0);
    // The three SetVar requests (0x84) come first, then the three GetVar requests (0x85). Each
    // carries the same position and length head.
    ASSERT_EQ(requests.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        const Chunk& c = chunks[i];
        const auto head = Concat({Word(c.position), {static_cast<uint8_t>(c.m), 0x00}});
        const auto& set = requests[i];
        EXPECT_EQ(Slice(set, 0, 6), Concat({Bytes("02 84"), head})) << "chunk " << i;
        EXPECT_EQ(Slice(set, 6, c.m), Slice(data, c.offset, c.m)) << "chunk " << i;
        ExpectZeroFrom(set, 6 + c.m);
        const auto& get = requests[3 + i];
        EXPECT_EQ(Slice(get, 0, 6), Concat({Bytes("02 85"), head})) << "chunk " << i;
        ExpectZeroFrom(get, 6);
    }
}

TEST(Variables, PositionPast32767GoesOutAsItsLow16Bits)
{
    // The key takes the first chunk (the rule); the second is past its store and refused.
    SimulatedKeys sim(1, {}, "0 status 0 command 84\n");
    Lumo lumo;
    // The first chunk goes to 32700 (0x7FBC) with length 249 (F9). The second goes to 32949, which
    // does not fit in a signed 16 bits and goes out as B5 80, with the remaining 51 bytes (0x33).
    EXPECT_EQ(lumo.SetVar(Pattern(300), 32700, 300, ""), keysim::program_status::kOutsideVariables);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Slice(requests[0], 0, 6), Bytes("02 84 BC 7F F9 00"));
    EXPECT_EQ(Slice(requests[1], 0, 6), Bytes("02 84 B5 80 33 00"));  // 32,949 as 0x80B5
}

TEST(GetVar, FailingSecondChunkKeepsTheFirstZeroesItsOwnAndAsksNoMore)
{
    // Three exchanges (the first chunk and the second's request), then the key is gone.
    SimulatedKeys sim(
        1, [](keysim::ServerConfig& config) { config.keys[0].program.variables = Pattern(1024, 5); },
        "0 unplug_after 3\n");
    Lumo lumo;
    std::vector<uint8_t> out(600, 0xEE);
    // The second chunk's answer never arrives. Its 249 bytes of out are zeroed, the first chunk
    // keeps what was read, and the third chunk's range is never asked for.
    EXPECT_EQ(lumo.GetVar(out, 0, 600, ""), result::ReceiveFailed);
    EXPECT_EQ(Slice(out, 0, 249), Pattern(249, 5));
    EXPECT_EQ(Slice(out, 249, 249), Fill(249, 0));
    EXPECT_EQ(Slice(out, 498, 102), Fill(102, 0xEE));
    // Only two 0x85 commands went out, so the failure stopped the walk.
    EXPECT_EQ(sim.Commands(0), Bytes("85 85"));
}

TEST(Variables, ShortArrayOrNoLength)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    std::vector<uint8_t> nine(9, 0xEE);
    // A length longer than the array throws. Nothing is written into the array and no request is
    // sent.
    EXPECT_THROW(lumo.SetVar(nine, 0, 10, ""), std::out_of_range);
    EXPECT_THROW(lumo.GetVar(nine, 0, 10, ""), std::out_of_range);
    EXPECT_THROW(lumo.SetApiParam(nine, 10, ""), std::out_of_range);
    EXPECT_EQ(nine, Fill(9, 0xEE));
    // A zero or negative length succeeds at once, without opening any key.
    EXPECT_EQ(lumo.SetVar(nine, 0, 0, ""), result::Success);
    EXPECT_EQ(lumo.GetVar(nine, 0, -1, ""), result::Success);
    EXPECT_EQ(lumo.SetApiParam(nine, 0, ""), result::Success);
    EXPECT_TRUE(sim.Trace("open").empty());                   // no key contacted
    EXPECT_EQ(lumo.SetVar(nine, 0, 9, ""), result::Success);  // "ex_sim" was not left held
}

// A key holding a 519-byte API parameter block, written through the library.
class ApiParamBlock : public testing::Test {
protected:
    // Each test starts after 519 bytes have been written to the key, so its first three requests
    // are these writes.
    void SetUp() override { ASSERT_EQ(lumo.SetApiParam(block, 519, ""), result::Success); }

    SimulatedKeys sim{1};
    Lumo lumo;
    const std::vector<uint8_t> block = Pattern(519);
};

// The block is written in pieces of 251, 251 and 17 bytes, each led by 02 8B and its length. Each
// read is a bare 02 8A. In the answers, byte 2 is 00 for a full 251-byte piece and 0x11 (17) for
// the last, which ends the walk. Out past 519 bytes stays untouched.
TEST_F(ApiParamBlock, WrittenIn251ByteChunksAndReadInPiecesUntilTheLast)
{
    std::vector<uint8_t> out(600, 0xEE);
    EXPECT_EQ(lumo.GetApiParam(out, ""), result::Success);
    EXPECT_EQ(Slice(out, 0, 519), block);
    EXPECT_EQ(Slice(out, 519, 81), Fill(81, 0xEE));

    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 6u);
    const size_t chunks[] = {251, 251, 17};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Slice(requests[i], 0, 3), Concat({Bytes("02 8B"), {static_cast<uint8_t>(chunks[i])}}));
        EXPECT_EQ(Slice(requests[i], 3, chunks[i]), Slice(block, 251 * i, chunks[i]));
        ExpectZeroFrom(requests[i], 3 + chunks[i]);
        EXPECT_EQ(Slice(requests[3 + i], 0, 2), Bytes("02 8A"));
        ExpectZeroFrom(requests[3 + i], 2);
    }
    const auto answers = sim.Trace("get_feature", 0);
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(Slice(answers[3].report, 0, 3), Bytes("00 00 00"));
    EXPECT_EQ(Slice(answers[4].report, 0, 3), Bytes("00 00 00"));
    EXPECT_EQ(Slice(answers[5].report, 0, 3), Bytes("00 00 11"));
}

TEST_F(ApiParamBlock, LargerThanOutBufIsRefusedBeforeWritingPastIt)
{
    std::vector<uint8_t> out(300, 0xEE);
    // The first 251-byte piece fits in the 300-byte buffer. The second would go past its end, so
    // the call throws before copying it, and the last 49 bytes stay 0xEE.
    EXPECT_THROW(lumo.GetApiParam(out, ""), std::out_of_range);
    EXPECT_EQ(Slice(out, 0, 251), Slice(block, 0, 251));
    EXPECT_EQ(Slice(out, 251, 49), Fill(49, 0xEE));
    // Three writes from SetUp and two reads.
    EXPECT_EQ(sim.Commands(0), Bytes("8B 8B 8B 8A 8A"));
    int16_t version = 0;
    EXPECT_EQ(lumo.GetFuncVer(version, ""), result::Success);  // "ex_sim" was not left held
}

TEST(GetApiParam, FailedFirstPieceEndsTheWalkWithItsResult)
{
    struct Case {
        const char* name;
        int keys;
        ResultCode expected;
    };
    // An empty block is refused by the key; with no key the exchange fails. Either
    // way the piece's zeros land only as far as OutBuf reaches.
    const Case cases[] = {{"empty block", 1, keysim::program_status::kNoApiParams}, {"no key", 0, result::NoKey}};
    // Whether the key refuses the empty block or no key is there, out is zeroed across its whole
    // length and the first piece's result is returned.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedKeys sim(c.keys);
        Lumo lumo;
        std::vector<uint8_t> out(10, 0xEE);
        EXPECT_EQ(lumo.GetApiParam(out, ""), c.expected);
        EXPECT_EQ(out, Fill(10, 0));
        EXPECT_EQ(sim.Commands(0), c.keys > 0 ? Bytes("8A") : std::vector<uint8_t>{});
    }
}

TEST(GetApiParam, PieceLengthByte)
{
    // The length byte maps to a piece size: 0 means a full 251, 1 to 252 count as themselves, and
    // anything above 252 is capped at 252.
    const std::pair<uint8_t, int16_t> cases[] = {{0, 251}, {1, 1}, {17, 17}, {251, 251}, {252, 252}, {255, 252}};
    for (const auto& [lengthByte, count] : cases)
        EXPECT_EQ(ApiParamPieceCount(lengthByte), count) << int(lengthByte);
}

struct FuncVerCase {
    const char* name;
    const char* scenario;
    int keys;
    ResultCode expected;
    int16_t version;
};

// The case names give the two status bytes. If the first byte is nonzero, the result is that byte
// minus 256: 02 gives -254 and A4 gives -92. The second byte is always the version, even then.
// With no key or a failed exchange, the transport code is returned and version is set to 0 rather
// than left at -7.
TEST(GetFuncVer, StatusByteMinus256AndTransportCodesOnlyForAFailedExchange)
{
    const FuncVerCase cases[] = {
        {"00 05", "0 status 1280 command 8C\n", 1, result::Success, 5},
        {"02 05", "0 status 1282 command 8C\n", 1, -254, 5},
        {"01 FF", "0 status -255 command 8C\n", 1, -255, 255},
        {"A4 FF, the pattern of -92", "0 status -92 command 8C\n", 1, -92, 255},
        {"no key", "", 0, result::NoKey, 0},
        {"failed send", "0 set_feature error 31\n", 1, result::SendFailed, 0},
        {"failed receive", "0 get_feature error 31\n", 1, result::ReceiveFailed, 0},
    };
    for (const FuncVerCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedKeys sim(c.keys, {}, c.scenario);
        Lumo lumo;
        int16_t version = -7;
        EXPECT_EQ(lumo.GetFuncVer(version, ""), c.expected);
        EXPECT_EQ(version, c.version);
        for (const auto& request : sim.Requests(0))
            EXPECT_EQ(Slice(request, 0, 2), Bytes("02 8C"));
    }
}

}  // namespace
}  // namespace keylib
