// The download key, the verification code, the search by verification code and
// the BIN download, as seen on the wire.
#include <keysim/model/ClientCommands.h>
#include <keysim/testing/SimulatedKeys.h>

#include "core/HexText.h"
#include "core/KeyPath.h"
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include "RequestBytes.h"

#include <fstream>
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
using keysim::testing::TempFolder;

// Computes the code the simulator accepts for a key state and turns it into hex text with
// BytesToHex. It is the code a correct OpenKey or FindLumo call must send.
std::string CodeOf(const keysim::KeyState& state)
{
    const auto code = keysim::VerificationCode(state);
    return BytesToHex(code, static_cast<int32_t>(code.size()));
}

// Marks key 0 as already open, so commands that need an opened key, such as the 0x81 download
// start, are accepted without an OpenKey call first.
void OpenFirstKey(keysim::ServerConfig& config) { config.keys[0].open = true; }

struct KeyFieldCase {
    const char* name;
    std::string oldKey;
    std::string newKey;
    std::vector<uint8_t> fields;  // request bytes 2-33
};

TEST(SetDownLodKey, FillsBothFieldsWithTheTextsThen0xFF)
{
    // Each text goes into its own 16-byte field (old key first), and the rest of the field is
    // 0xFF. "abc" gives 61 62 63 plus 13 bytes of 0xFF, and the GBK text "密钥" takes four bytes.
    const KeyFieldCase cases[] = {
        {"empty old, three new", "", "abc", Concat({Fill(16, 0xFF), Bytes("61 62 63"), Fill(13, 0xFF)})},
        {"both empty", "", "", Fill(32, 0xFF)},
        {"16 bytes each", "0123456789ABCDEF", "fedcba9876543210",
         Concat({Bytes("30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46"),
                 Bytes("66 65 64 63 62 61 39 38 37 36 35 34 33 32 31 30")})},
        {"GBK text", "", "密钥", Concat({Fill(16, 0xFF), Bytes("C3 DC D4 BF"), Fill(12, 0xFF)})},
    };
    for (const KeyFieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedKeys sim(1);
        Lumo lumo;
        std::string code = "before";
        const ResultCode result = lumo.SetDownLodKey(c.oldKey, c.newKey, code, "");
        const auto requests = sim.Requests(0);
        // Exactly one 0x86 request is sent per call, whether the key accepts or refuses.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(Slice(requests[0], 0, 2), Bytes("02 86"));
        EXPECT_EQ(Slice(requests[0], 2, 32), c.fields);
        ExpectZeroFrom(requests[0], 34);
        // outverfcode is answer bytes 2-9, whatever the key said.
        const auto answer = sim.Trace("get_feature", 0).at(0).report;
        EXPECT_EQ(code, BytesToHex(Slice(answer, 2, 8), 8));
        // Starting from the simulator's initial key state, only an empty old key matches. Any
        // other old key is refused with the key's own status passed through as the result.
        if (c.oldKey.empty()) {
            EXPECT_EQ(result, result::Success);
            EXPECT_EQ(code, CodeOf(sim.KeyState(0)));
            EXPECT_EQ(lumo.OpenKey(code, ""), result::Success);  // the new code opens the key
        } else {
            EXPECT_EQ(result, keysim::client_status::kWrongDownloadKey);
            // A refusing answer carries zeros in bytes 2 to 9, which turn into sixteen '0' digits.
            EXPECT_EQ(code, std::string(16, '0'));
        }
    }
}

TEST(KeyTexts, Over16AnsiBytesAreRefusedWithNothingSent)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    const std::string seventeen(17, 'A');
    // Each of the nine characters takes two GBK bytes: 18 bytes, two over the 16-byte limit.
    const std::string nineGbkCharacters = "一二三四五六七八九";  // 18 ANSI bytes
    for (const std::string& text : {seventeen, nineGbkCharacters}) {
        std::string code = "unchanged";
        EXPECT_EQ(lumo.SetDownLodKey(text, "", code, ""), result::KeyTextTooLong);
        EXPECT_EQ(lumo.SetDownLodKey("", text, code, ""), result::KeyTextTooLong);
        // A length refusal happens before anything is sent and leaves the output alone. With no
        // key, as in the next test, the output is zeroed instead.
        EXPECT_EQ(code, "unchanged");
        EXPECT_EQ(lumo.OpenKey(text, ""), result::KeyTextTooLong);
    }
    EXPECT_TRUE(sim.Requests(0).empty());
    // The device is not even opened for an overlong text.
    EXPECT_TRUE(sim.Trace("open").empty());
}

TEST(SetDownLodKey, NoKeyGivesNoKeyAndZeroDigits)
{
    SimulatedKeys sim(0);
    Lumo lumo;
    std::string code = "before";
    EXPECT_EQ(lumo.SetDownLodKey("", "abc", code, ""), result::NoKey);
    EXPECT_EQ(code, std::string(16, '0'));
}

// Sixteen hex digits pack into eight bytes at positions 2 to 9. Upper and lower case give the same
// bytes, and wrong codes return the key's refusal status.
TEST(OpenKey, SixteenDigitsFillBytes2To9EitherCase)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    EXPECT_EQ(lumo.OpenKey("0123456789ABCDEF", ""), keysim::client_status::kWrongVerificationCode);
    EXPECT_EQ(lumo.OpenKey("0123456789abcdef", ""), keysim::client_status::kWrongVerificationCode);
    EXPECT_EQ(lumo.OpenKey("ABC", ""), keysim::client_status::kWrongVerificationCode);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Slice(requests[i], 0, 10), Bytes("02 87 01 23 45 67 89 AB CD EF"));
        ExpectZeroFrom(requests[i], 10);
    }
    EXPECT_EQ(Slice(requests[2], 0, 4), Bytes("02 87 AB 0C"));  // an odd last digit is a byte of its own
    ExpectZeroFrom(requests[2], 4);

    // There are three refused 0x87 requests, then the correct code, then 0x88 to close, which
    // leaves the key shut.
    EXPECT_EQ(lumo.OpenKey(CodeOf(sim.KeyState(0)), ""), result::Success);
    EXPECT_EQ(lumo.CloseKey(""), result::Success);
    EXPECT_EQ(sim.Commands(0), Bytes("87 87 87 87 88"));
    EXPECT_FALSE(sim.KeyState(0).open);
}

// Keys 0 and 2 share chip ID and download key, so one code opens both; key 1 refuses it.
void FirstAndThirdShareACode(keysim::ServerConfig& config) { config.keys[2].chipId = config.keys[0].chipId; }

// pos counts only the keys that accept the code. The keys in triedKeys are the ones the search
// reached.
struct FindCase {
    const char* name;
    int16_t pos;
    bool thirdAccepts;
    ResultCode expected;
    int foundKey;                // -1: none
    std::vector<int> triedKeys;  // each got 0x87 and 0x88 once, in that order
};

// For pos 1, key 0 accepts (count 0), key 1 refuses, and key 2 accepts (count 1), so key 2 is
// found. If key 2 also refuses, all three are tried and NoKey results. Every tried key is closed
// again.
TEST(FindLumo, CountsTheKeysThatAcceptTheCodeAndClosesEveryKeyTried)
{
    const FindCase cases[] = {
        {"first accepting key", 0, true, result::Success, 0, {0}},
        {"second accepting key", 1, true, result::Success, 2, {0, 1, 2}},
        {"only one key accepts", 1, false, result::NoKey, -1, {0, 1, 2}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty Adjust leaves the default chip IDs, so only key 0 takes its own code.
        SimulatedKeys sim(3, c.thirdAccepts ? keysim::testing::Adjust(FirstAndThirdShareACode)
                                            : keysim::testing::Adjust());
        Lumo lumo;
        std::string path;
        EXPECT_EQ(lumo.FindLumo(c.pos, CodeOf(sim.KeyState(0)), path), c.expected);
        EXPECT_EQ(std::string(DevicePathOf(path)), c.foundKey >= 0 ? sim.DevicePath(c.foundKey) : "");
        for (int key = 0; key < 3; ++key) {
            const bool tried = std::find(c.triedKeys.begin(), c.triedKeys.end(), key) != c.triedKeys.end();
            EXPECT_EQ(sim.Commands(key), tried ? Bytes("87 88") : std::vector<uint8_t>{}) << "key " << key;
            EXPECT_FALSE(sim.KeyState(key).open) << "key " << key;
        }
    }
}

TEST(FindLumo, OverlongCodeClosesEveryKeyAndFindsNone)
{
    SimulatedKeys sim(3);
    Lumo lumo;
    std::string path;
    // A 17-digit code is refused before any 0x87 is sent, yet each of the three keys still gets
    // the 0x88 close.
    EXPECT_EQ(lumo.FindLumo(0, std::string(17, '0'), path), result::NoKey);
    for (int key = 0; key < 3; ++key)
        EXPECT_EQ(sim.Commands(key), Bytes("88")) << "key " << key;
    EXPECT_EQ(std::string(DevicePathOf(path)), "");
}

struct DownloadCase {
    const char* name;
    bool bIsEnc;
    int16_t BufLen;
    // Blocks are 248 bytes when encrypted and 252 when plain. A short last block carries the
    // remainder.
    std::vector<size_t> blocks;  // sizes of the 0x80 blocks, in order
};

// Builds count - 1 blocks of one size followed by one last block. Callers pass a count of at least
// 1.
std::vector<size_t> Blocks(size_t count, size_t size, size_t last)
{
    std::vector<size_t> blocks(count - 1, size);
    blocks.push_back(last);
    return blocks;
}

TEST(DownLoadData, SendsTheStartThenBlocksFromConsecutiveOffsets)
{
    // Encrypted 32767 is 132 blocks of 248 (32736 bytes) plus 31, so 133 blocks. Plain 32767 is
    // 130 blocks of 252 (32760) plus 7, so 131. Zero or negative lengths send only the start
    // request.
    const DownloadCase cases[] = {
        {"encrypted 500", true, 500, {248, 248, 4}},
        {"plain 500", false, 500, {252, 248}},
        {"encrypted 248", true, 248, {248}},
        {"plain 252", false, 252, {252}},
        {"encrypted 32767", true, 32767, Blocks(133, 248, 31)},
        {"plain 32767", false, 32767, Blocks(131, 252, 7)},
        {"nothing", true, 0, {}},
        {"negative length", false, -5, {}},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedKeys sim(1, OpenFirstKey);
        Lumo lumo;
        // Lengths of zero or less get an empty buffer, and the call still succeeds.
        const std::vector<uint8_t> bin = Pattern(c.BufLen > 0 ? static_cast<size_t>(c.BufLen) : 0);
        EXPECT_EQ(lumo.DownLoadData(c.bIsEnc, bin, c.BufLen, ""), result::Success);
        const auto requests = sim.Requests(0);
        ASSERT_EQ(requests.size(), c.blocks.size() + 1);
        // The 0x81 start carries one flag byte: 01 for encrypted, 00 for plain.
        EXPECT_EQ(Slice(requests[0], 0, 3), Bytes(c.bIsEnc ? "02 81 01" : "02 81 00"));
        ExpectZeroFrom(requests[0], 3);
        size_t offset = 0;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            const auto& block = requests[b + 1];
            const size_t m = c.blocks[b];
            // Each block header is 02 80 and then its length byte. The data follows from byte 3,
            // and the report is zero after byte m + 3.
            ASSERT_EQ(Slice(block, 0, 3), Concat({Bytes("02 80"), {static_cast<uint8_t>(m)}})) << "block " << b;
            ASSERT_EQ(Slice(block, 3, m), Slice(bin, offset, m)) << "block " << b;
            ExpectZeroFrom(block, m + 3);
            offset += m;
        }
        // The simulator rebuilt the whole buffer and the encryption flag from the blocks it
        // received.
        EXPECT_EQ(sim.KeyState(0).client.bin, bin);
        EXPECT_EQ(sim.KeyState(0).client.binEncrypted, c.bIsEnc);
    }
}

TEST(DownLoadData, RefusedSecondBlockEndsTheDownload)
{
    // The first rule lets the first block through; the second refuses the next one.
    SimulatedKeys sim(1, OpenFirstKey, "0 status 0 command 80\n0 status 7 command 80\n");
    Lumo lumo;
    // The refusing status 7 is returned as it stands. A 1000-byte encrypted buffer needs five
    // blocks, yet only two are sent.
    EXPECT_EQ(lumo.DownLoadData(true, Pattern(1000), 1000, ""), 7);
    EXPECT_EQ(sim.Commands(0), Bytes("81 80 80"));
}

TEST(DownLoadData, RefusedStartSendsNoBlock)
{
    SimulatedKeys sim(1);  // not open: the key refuses 0x81
    Lumo lumo;
    // The key's kNotOpen status is returned and no 0x80 block follows.
    EXPECT_EQ(lumo.DownLoadData(false, Pattern(10), 10, ""), keysim::client_status::kNotOpen);
    EXPECT_EQ(sim.Commands(0), Bytes("81"));
}

TEST(DownLoadData, BufShorterThanBufLenIsRefusedBeforeAnythingIsSent)
{
    SimulatedKeys sim(1, OpenFirstKey);
    Lumo lumo;
    // A buffer one byte short of BufLen throws std::out_of_range before the device is touched.
    EXPECT_THROW(lumo.DownLoadData(true, Pattern(499), 500, ""), std::out_of_range);
    EXPECT_TRUE(sim.Requests(0).empty());
    EXPECT_EQ(lumo.CloseKey(""), result::Success);  // "ex_sim" was not left held
}

struct BinFileCase {
    const char* name;
    // A size of -1 means no file is created, which tests the unreadable path.
    long size;  // -1: no file
    ResultCode expected;
    size_t requests;
};

TEST(DownLoadBinFile, ReadsTheFileWholeAndDownloadsIt)
{
    // 32767 bytes produce the start request plus 133 encrypted blocks. One byte more is refused as
    // unreadable, with nothing sent, and an empty file sends just the start request.
    const BinFileCase cases[] = {
        {"largest", 32767, result::Success, 1 + 133},
        {"one byte too many", 32768, result::BinFileUnreadable, 0},
        {"missing", -1, result::BinFileUnreadable, 0},
        {"empty", 0, result::Success, 1},
    };
    for (const BinFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // A non-ASCII file name checks that the path is opened as given.
        const std::string path = folder.File("程序.bin");
        const std::vector<uint8_t> bin = Pattern(c.size > 0 ? static_cast<size_t>(c.size) : 0);
        // The file is written only when size is at least zero. The temporary stream is flushed and
        // closed at the end of the statement, before DownLoadBinFile reads the file.
        if (c.size >= 0)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
        SimulatedKeys sim(1, OpenFirstKey);
        Lumo lumo;
        EXPECT_EQ(lumo.DownLoadBinFile(true, path, ""), c.expected);
        EXPECT_EQ(sim.Requests(0).size(), c.requests);
        if (c.expected == result::Success) {
            EXPECT_EQ(sim.KeyState(0).client.bin, bin);
        }
    }
}

}  // namespace
}  // namespace keylib
