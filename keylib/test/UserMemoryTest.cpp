// The user memory and its passwords against simulated keys: the pieces on the
// wire at each report length, the byte-wise fallbacks, the range limits and the
// password bytes the requests carry.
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
using keysim::testing::Concat;
using keysim::testing::Fill;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;

// Passed as both password halves, this text puts eight 0xFF bytes at request bytes 5-12, which the
// piece test checks on every request.
const std::string kFresh = "FFFFFFFF";  // both halves of a fresh key's passwords

// Each SimulatedKeys built with this adjustment answers with the given report length, and that
// length is what decides how ranges are cut into pieces.
keysim::testing::Adjust ReportLength(uint32_t length)
{
    return [length](keysim::ServerConfig& config) { config.reportLength = length; };
}

// Byte i is seed + 7 * i, kept to 8 bits. Seed 3 gives 3, 10, 17 and so on, and byte 37 wraps to
// 262 - 256 = 6, so the pieces of a long range carry different bytes.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + 7 * i);
    return bytes;
}

// A memory request's piece: its address and length from request bytes 2-4.
struct Piece {
    int address;
    int length;
    // The defaulted equality lets whole vectors of pieces be compared with EXPECT_EQ.
    bool operator==(const Piece&) const = default;
};

// Byte 2 holds the high part of the address doubled and byte 3 the low part. The setter request 02
// 13 02 F0 08 decodes as 2 / 2 * 256 + 0xF0 = 496, with length 8.
std::vector<Piece> Pieces(const std::vector<std::vector<uint8_t>>& requests)
{
    std::vector<Piece> pieces;
    for (const auto& r : requests)
        pieces.push_back({r[2] / 2 * 256 + r[3], r[4]});
    return pieces;
}

// The address of a single-byte request (0x10: page 0x80/0xA0, 0x11: 0x40/0x60).
int ByteAddress(const std::vector<uint8_t>& request)
{
    // The page byte alone selects the upper half. In 02 10 A0 EF, page 0xA0 gives 256 + 0xEF =
    // 495.
    const bool high = request[2] == 0xA0 || request[2] == 0x60;
    return (high ? 256 : 0) + request[3];
}

// `write` selects which half of the key's request log is checked: the requests of the write, or
// those of the read that follows it.
struct PieceCase {
    uint32_t reportLength;
    bool write;
    int16_t address;
    int16_t nlen;
    std::vector<Piece> pieces;
};

TEST(UserMemory, RangesGoInPiecesOfTheReportLength)
{
    // At report length 65 a 20-byte read from 5 goes as 16 + 4 bytes. The write of the same range
    // first reaches address 8 and then goes in 8-byte pieces: 3 + 8 + 8 + 1. At 256 a read piece
    // holds up to 251 bytes and a write piece up to 243.
    const PieceCase cases[] = {
        {65, false, 5, 20, {{5, 16}, {21, 4}}},
        {65, true, 5, 20, {{5, 3}, {8, 8}, {16, 8}, {24, 1}}},
        {133, false, 5, 20, {{5, 20}}},
        {133, true, 0, 300, {{0, 120}, {120, 120}, {240, 60}}},
        {256, false, 0, 300, {{0, 251}, {251, 49}}},
        {256, true, 5, 20, {{5, 20}}},
        {256, true, 0, 300, {{0, 243}, {243, 57}}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reportLength << (c.write ? " write " : " read ") << c.address);
        SimulatedKeys sim(1, ReportLength(c.reportLength));
        Lumo lumo;
        const std::vector<uint8_t> data = Pattern(static_cast<size_t>(c.nlen), 3);
        ASSERT_EQ(lumo.QWriteEx(data, c.address, c.nlen, kFresh, kFresh, ""), result::Success);
        // Both calls reach the same key, so the first `written` entries of the log are the write's
        // requests and the rest are the read's.
        const size_t written = sim.Requests(0).size();
        std::vector<uint8_t> back(static_cast<size_t>(c.nlen));
        ASSERT_EQ(lumo.QReadEx(back, c.address, c.nlen, kFresh, kFresh, ""), result::Success);
        EXPECT_EQ(back, data);

        auto requests = sim.Requests(0);
        if (c.write)
            requests.resize(written);
        else
            requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(written));
        EXPECT_EQ(Pieces(requests), c.pieces);
        size_t offset = 0;
        // `offset` follows how far into `data` the pieces have reached. A write request carries
        // its payload from byte 13, right after the 8 password bytes.
        for (const auto& r : requests) {
            EXPECT_EQ(r[1], c.write ? 0x13 : 0x12);
            EXPECT_EQ(Slice(r, 5, 8), Fill(8, 0xFF));
            if (c.write) {
                EXPECT_EQ(Slice(r, 13, r[4]), Slice(data, offset, r[4]));
            }
            offset += r[4];
        }
    }
}

TEST(UserMemory, ReadReachingTheLastAddressFallsBackByteByByte)
{
    // The range 490..495 ends on the last user address, 495. The block read must send nothing.
    // Exactly six single-byte reads follow, with page 0xA0 and bytes 3 and 4 both equal to 490 + i
    // - 256, so 234 to 239.
    for (uint32_t length : {65u, 133u, 256u}) {
        SimulatedKeys sim(1, ReportLength(length));
        Lumo lumo;
        const std::vector<uint8_t> data = Bytes("A1 B2 C3 D4 E5 F6");
        ASSERT_EQ(lumo.QWriteEx(data, 490, 6, kFresh, kFresh, ""), result::Success);
        const size_t before = sim.Requests(0).size();
        std::vector<uint8_t> back(6);
        EXPECT_EQ(lumo.QReadEx(back, 490, 6, kFresh, kFresh, ""), result::Success) << length;
        EXPECT_EQ(back, data) << length;
        const auto requests = sim.Requests(0);
        ASSERT_EQ(requests.size(), before + 6) << "the block read is refused before anything is sent";
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(Slice(requests[before + i], 1, 4), Concat({Bytes("10 A0"), Fill(2, uint8_t(234 + i))}));
            EXPECT_EQ(ByteAddress(requests[before + i]), static_cast<int>(490 + i));
        }
    }
}

TEST(UserMemory, FailedThirdPieceRewritesTheWholeRangeByteByByte)
{
    // The script makes key 0 answer status 1 to the third 0x13 command, after two are let through.
    // The write still succeeds, because the whole range is written again byte by byte.
    SimulatedKeys sim(1, ReportLength(133), "0 status 1 skip 2 command 13\n");
    Lumo lumo;
    const std::vector<uint8_t> data = Pattern(300, 9);
    EXPECT_EQ(lumo.QWriteEx(data, 0, 300, kFresh, kFresh, ""), result::Success);
    const auto requests = sim.Requests(0);
    // Three range pieces and then one 0x11 write for each of the 300 addresses, including those
    // the first two pieces had already written.
    ASSERT_EQ(requests.size(), 3u + 300u);
    EXPECT_EQ(Pieces(std::vector<std::vector<uint8_t>>(requests.begin(), requests.begin() + 3)),
              (std::vector<Piece>{{0, 120}, {120, 120}, {240, 60}}));
    for (size_t i = 0; i < 300; ++i) {
        const auto& r = requests[3 + i];
        ASSERT_EQ(r[1], 0x11);
        EXPECT_EQ(ByteAddress(r), static_cast<int>(i));
        EXPECT_EQ(r[4], data[i]);
    }
    std::vector<uint8_t> back(300);
    EXPECT_EQ(lumo.QReadEx(back, 0, 300, kFresh, kFresh, ""), result::Success);
    EXPECT_EQ(back, data);
}

TEST(UserMemory, FailedPieceOfATextRewritesTheWholeText)
{
    // At length 65 a 20-byte text goes in several pieces. The script fails the set_feature of the
    // second 0x13 request, after skipping the first.
    SimulatedKeys sim(1, ReportLength(65), "0 set_feature error 31 skip 1 command 13\n");
    Lumo lumo;
    const std::string text = "twenty bytes of text";
    EXPECT_EQ(lumo.QWriteString(text, 5, kFresh, kFresh, ""), result::Success);
    // The second piece's request fails on its way; the text is written again from address 5.
    EXPECT_EQ(sim.Commands(0), Concat({Bytes("13"), Fill(20, 0x11)}));
    // Only the one scripted fault occurs, so the twenty byte writes all go through.
    EXPECT_EQ(sim.Trace("fault", 0).size(), 1u);
    std::string back;
    EXPECT_EQ(lumo.QReadString(back, 5, 20, kFresh, kFresh, ""), result::Success);
    EXPECT_EQ(back, text);
}

TEST(UserMemory, TextsRoundTripInTheAnsiCodePage)
{
    for (uint32_t length : {65u, 133u, 256u}) {
        SimulatedKeys sim(1, ReportLength(length));
        Lumo lumo;
        // The stored bytes are the text's two-byte characters, the space, the ASCII letters and a
        // closing 00, 12 bytes in all from address 100.
        EXPECT_EQ(lumo.QWriteString("用户 memory", 100, kFresh, kFresh, ""), result::Success);
        EXPECT_EQ(Slice(sim.KeyState(0).memory.memory, 100, 12),
                  Concat({Bytes("D3 C3 BB A7 20"), Bytes("6D 65 6D 6F 72 79 00")}));
        std::string back;
        EXPECT_EQ(lumo.QReadString(back, 100, 40, kFresh, kFresh, ""), result::Success) << length;
        EXPECT_EQ(back, "用户 memory");  // cut before the first NUL
        // A 2-byte read returns just the first character's two bytes.
        EXPECT_EQ(lumo.QReadString(back, 100, 2, kFresh, kFresh, ""), result::Success);
        EXPECT_EQ(back, "用");
    }
}

// `requests` is how many requests the key must have seen; 0 means the call was refused before
// anything reached the key.
struct LimitCase {
    const char* name;
    std::function<ResultCode(Lumo&)> call;
    ResultCode expected;
    size_t requests;
};

// These live at namespace scope so that the table's lambdas can use them without captures.
// `buffer` is 16 bytes, so each case here is decided by the address limits and never by the
// array-size check.
std::vector<uint8_t> buffer(16);
uint8_t byteValue;
std::string text;

TEST(UserMemory, RangeLimits)
{
    // Address 496 and anything reaching it give -81, and nlen 0 succeeds with no request. Texts
    // stop one byte earlier: "abc" fits from 492 but not from 493, and a 5-byte text read from 490
    // passes while a 6-byte one gives -47.
    const LimitCase cases[] = {
        {"QRead 496", [](Lumo& l) { return l.QRead(byteValue, 496, kFresh, kFresh, ""); }, -81, 0},
        {"QRead -1", [](Lumo& l) { return l.QRead(byteValue, -1, kFresh, kFresh, ""); }, -81, 0},
        {"QWrite 496", [](Lumo& l) { return l.QWrite(1, 496, kFresh, kFresh, ""); }, -81, 0},
        {"QReadEx 490+7", [](Lumo& l) { return l.QReadEx(buffer, 490, 7, kFresh, kFresh, ""); }, -81, 0},
        {"QWriteEx 490+7", [](Lumo& l) { return l.QWriteEx(buffer, 490, 7, kFresh, kFresh, ""); }, -81, 0},
        {"QWriteEx -1", [](Lumo& l) { return l.QWriteEx(buffer, -1, 2, kFresh, kFresh, ""); }, -81, 0},
        {"QReadEx nlen 0", [](Lumo& l) { return l.QReadEx(buffer, 0, 0, kFresh, kFresh, ""); }, 0, 0},
        {"QWriteEx nlen 0", [](Lumo& l) { return l.QWriteEx(buffer, 495, 0, kFresh, kFresh, ""); }, 0, 0},
        {"QReadString 490+5", [](Lumo& l) { return l.QReadString(text, 490, 5, kFresh, kFresh, ""); }, 0, 1},
        {"QReadString 490+6", [](Lumo& l) { return l.QReadString(text, 490, 6, kFresh, kFresh, ""); }, -47, 0},
        {"QReadString -1", [](Lumo& l) { return l.QReadString(text, -1, 1, kFresh, kFresh, ""); }, -81, 0},
        {"QWriteString empty 495", [](Lumo& l) { return l.QWriteString("", 495, kFresh, kFresh, ""); }, 0, 0},
        {"QWriteString empty 496", [](Lumo& l) { return l.QWriteString("", 496, kFresh, kFresh, ""); }, -47, 0},
        {"QWriteString abc 493", [](Lumo& l) { return l.QWriteString("abc", 493, kFresh, kFresh, ""); }, -47, 0},
        {"QWriteString abc 492", [](Lumo& l) { return l.QWriteString("abc", 492, kFresh, kFresh, ""); }, 0, 1},
        {"QWriteString -1", [](Lumo& l) { return l.QWriteString("a", -1, kFresh, kFresh, ""); }, -81, 0},
    };
    // A fresh simulator and Lumo for each case keep the request counts apart.
    for (const LimitCase& c : cases) {
        SimulatedKeys sim(1);
        Lumo lumo;
        EXPECT_EQ(c.call(lumo), c.expected) << c.name;
        EXPECT_EQ(sim.Requests(0).size(), c.requests) << c.name;
    }
}

TEST(UserMemory, ProbeRunsBeforeAnythingElse)
{
    // No key is served, so each call reports NoKey, even calls that would otherwise succeed with
    // nothing sent or fail their range check.
    SimulatedKeys none(0);
    Lumo lumo;
    EXPECT_EQ(lumo.QReadEx(buffer, 0, 0, kFresh, kFresh, ""), result::NoKey);
    EXPECT_EQ(lumo.QWriteString("", 495, kFresh, kFresh, ""), result::NoKey);
    EXPECT_EQ(lumo.QReadString(text, 490, 6, kFresh, kFresh, ""), result::NoKey);  // -47 comes after the probe
}

TEST(UserMemory, ArgumentsOutsideTheArraysAreRefusedBeforeTheKey)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    std::vector<uint8_t> shortArray(4);
    EXPECT_THROW(lumo.QReadEx(shortArray, 0, 5, kFresh, kFresh, ""), std::out_of_range);
    EXPECT_THROW(lumo.QWriteEx(shortArray, 0, 5, kFresh, kFresh, ""), std::out_of_range);
    EXPECT_THROW(lumo.QReadString(text, 0, -1, kFresh, kFresh, ""), std::out_of_range);
    // No device was opened for the three refused calls, so the argument checks come before the key
    // is touched.
    EXPECT_TRUE(sim.Trace("open", 0).empty());
    EXPECT_EQ(lumo.QReadEx(shortArray, 0, 4, kFresh, kFresh, ""), result::Success);  // "ex_sim" is free
}

struct PasswordCase {
    std::string HKey;
    std::string LKey;
    std::string bytes;  // request bytes 5-12
};

// The rows show password texts read as hex and right-aligned into four zero-padded bytes, with
// texts over eight digits cut to the first eight. The G1zz and 0x10 rows pin how other characters
// come out.
TEST(UserMemory, PasswordTextsArePaddedAndCut)
{
    const PasswordCase cases[] = {
        {"", "", "00 00 00 00 00 00 00 00"},
        {"1", "abc", "00 00 00 01 00 00 0A BC"},
        {"123456789", "FFFFFFFFFF", "12 34 56 78 FF FF FF FF"},
        {"a1b2c3d4", "A1B2C3D4", "A1 B2 C3 D4 A1 B2 C3 D4"},
        {"G1zz", "0x10", "00 00 01 00 00 00 00 10"},
    };
    SimulatedKeys sim(1);
    Lumo lumo;
    for (const PasswordCase& c : cases) {
        uint8_t value = 0;
        // The result is ignored; only the password bytes of the last request are compared.
        lumo.QRead(value, 1, c.HKey, c.LKey, "");
        EXPECT_EQ(Slice(sim.Requests(0).back(), 5, 8), Bytes(c.bytes)) << c.HKey << " " << c.LKey;
    }
}

TEST(UserMemory, SingleByteRequests)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    uint8_t value = 0;
    EXPECT_EQ(lumo.QWrite(0x5A, 300, kFresh, kFresh, ""), result::Success);
    EXPECT_EQ(lumo.QRead(value, 495, kFresh, kFresh, ""), result::Success);
    EXPECT_EQ(lumo.QRead(value, 300, kFresh, kFresh, ""), result::Success);
    EXPECT_EQ(value, 0x5A);
    const auto requests = sim.Requests(0);
    // Writing 0x5A to address 300 goes as command 0x11 on page 0x60, low byte 0x2C (256 + 44),
    // then the value, the eight password bytes and a 00.
    EXPECT_EQ(Slice(requests[0], 0, 14), Concat({Bytes("02 11 60 2C 5A"), Fill(8, 0xFF), Bytes("00")}));
    // A single-byte read of 495 repeats the low address byte 0xEF where a write carries its value.
    EXPECT_EQ(Slice(requests[1], 0, 14), Concat({Bytes("02 10 A0 EF EF"), Fill(8, 0xFF), Bytes("00")}));
}

TEST(UserMemory, RefusedReadStillStoresAnswerByte1)
{
    // The injected status 17425 is 0x4411.
    SimulatedKeys sim(1, {}, "0 status 17425 command 10\n");  // answer bytes 11 44
    Lumo lumo;
    uint8_t value = 0;
    // Even a refused read writes answer byte 1 into `value`, so the caller's value does not
    // survive a refusal.
    EXPECT_EQ(lumo.QRead(value, 7, kFresh, kFresh, ""), result::ReadRefused);
    EXPECT_EQ(value, 0x44);
}

// Each setter is one 8-byte range write (0x13): the read password at 256 + 0xF0 = 496 and the
// write password at 256 + 0xF8 = 504. After the old write password the request carries the new
// one.
TEST(UserMemory, SettersSendTheNewPasswordUnderTheWriteOne)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    EXPECT_EQ(lumo.SetReadPassword(kFresh, kFresh, "11223344", "55667788", ""), result::Success);
    EXPECT_EQ(lumo.SetWritePassword(kFresh, kFresh, "99AABBCC", "DDEEFF00", ""), result::Success);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Slice(requests[0], 0, 22),
              Concat({Bytes("02 13 02 F0 08"), Fill(8, 0xFF), Bytes("11 22 33 44 55 66 77 88 00")}));
    EXPECT_EQ(Slice(requests[1], 0, 22),
              Concat({Bytes("02 13 02 F8 08"), Fill(8, 0xFF), Bytes("99 AA BB CC DD EE FF 00 00")}));
    // The new read password's first byte now sits at memory offset 496.
    EXPECT_EQ(sim.KeyState(0).memory.memory[496], 0x11);
}

TEST(UserMemory, WrongPasswordsAreRefusedAndChangeNothing)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    ASSERT_EQ(lumo.SetWritePassword(kFresh, kFresh, "0000000A", "0000000B", ""), result::Success);
    // "A" and "B" pad to 0000000A and 0000000B, which is the new write password, so this setter is
    // accepted under it.
    ASSERT_EQ(lumo.SetReadPassword("A", "B", "1", "2", ""), result::Success);
    uint8_t value = 0;
    EXPECT_EQ(lumo.QWrite(9, 3, kFresh, kFresh, ""), result::KeyRefused);
    EXPECT_EQ(lumo.SetWritePassword(kFresh, kFresh, kFresh, kFresh, ""), result::KeyRefused);
    EXPECT_EQ(lumo.QRead(value, 3, kFresh, kFresh, ""), result::ReadRefused);
    std::vector<uint8_t> range(4);
    // Every piece and then every byte is refused: the fallback gives the first byte's refusal.
    EXPECT_EQ(lumo.QReadEx(range, 0, 4, "A", "B", ""), result::ReadRefused);
    // The earlier refused write changed nothing, and the read under the new read password shows
    // the 9 written here.
    EXPECT_EQ(lumo.QWrite(9, 3, "A", "B", ""), result::Success);
    EXPECT_EQ(lumo.QRead(value, 3, "1", "2", ""), result::Success);
    EXPECT_EQ(value, 9);
}

}  // namespace
}  // namespace keylib
