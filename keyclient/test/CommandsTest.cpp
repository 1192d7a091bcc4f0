// The client's commands against simulated keys, asserting on the requests that
// went out.
#include "PathBuffer.h"

#include <keyclient/Lumo.h>
#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/model/StateFile.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ansi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace keyclient {
namespace {

using keysim::testing::Bytes;
using keysim::testing::Concat;
using keysim::testing::Fill;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;
using keysim::testing::TempFolder;
using test::Path;

// Turns an 8-byte code from the simulator's model into the hex text that OpenKey and the CodeText
// results are compared against.
std::string HexOf(const std::array<uint8_t, 8>& code) { return keysim::ToHex(code); }

// One Lumo serves the whole test: tests that loop over cases build a fresh SimulatedKeys each
// round but keep calling this same object, so the client must find whichever simulated key is
// present now.
class Commands : public ::testing::Test {
protected:
    // Opens key k with the code it derives from its download key.
    int Open(SimulatedKeys& sim, int key, const Path& path)
    {
        // The code comes from the simulator's own model of key k, so it matches whatever download
        // key that key currently holds, including one set earlier in the same test.
        return lumo.OpenKey(HexOf(keysim::VerificationCode(sim.KeyState(key))).c_str(), path);
    }

    Lumo lumo;
};

TEST_F(Commands, SendCommandRefusesLengthsOutsideItsBoundsAndSendsNothing)
{
    SimulatedKeys sim(1);
    uint8_t buffer[300] = {};
    // Each of the four calls breaks one bound: 255 input bytes, 255 output bytes, a null input
    // with length 3, and a negative length; none may open the device.
    EXPECT_EQ(lumo.SendCommand(0x88, buffer, 255, nullptr, 0, Path()), kBadArgument);
    EXPECT_EQ(lumo.SendCommand(0x88, nullptr, 0, buffer, 255, Path()), kBadArgument);
    EXPECT_EQ(lumo.SendCommand(0x88, nullptr, 3, nullptr, 0, Path()), kBadArgument);
    EXPECT_EQ(lumo.SendCommand(0x88, buffer, -1, nullptr, 0, Path()), kBadArgument);
    EXPECT_TRUE(sim.Trace("open").empty());
    // The largest payload fills request bytes 2 to 255.
    EXPECT_EQ(lumo.SendCommand(0x88, Fill(254, 0x5A).data(), 254, buffer, 254, Path()), kOk);
    EXPECT_EQ(sim.Requests(0).at(0), Concat({Bytes("02 88"), Fill(254, 0x5A)}));
}

TEST_F(Commands, IdentityAndReset)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) {
        // 0x00000102 reads back as 258, and 0xFFFFFFFE as -2 in the signed id2; idVersion 0xFF
        // must come back as 255, not as a sign-extended -1.
        config.keys[0].id1 = 0x00000102;
        config.keys[0].id2 = 0xFFFFFFFE;
        config.keys[0].idVersion = 0xFF;
    });
    int32_t id1 = 0;
    int32_t id2 = 0;
    EXPECT_EQ(lumo.GetID(id1, id2, Path()), kOk);
    EXPECT_EQ(id1, 258);
    EXPECT_EQ(id2, -2);
    int16_t version = 0;
    EXPECT_EQ(lumo.NT_GetIDVersion(version, Path()), kOk);
    EXPECT_EQ(version, 255);
    EXPECT_EQ(lumo.ReSet(Path()), kOk);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 3u);
    // ReSet is the third request, after GetID and NT_GetIDVersion, and starts 02 20 00 00.
    EXPECT_EQ(Slice(requests[2], 0, 4), Bytes("02 20 00 00"));
    EXPECT_EQ(sim.Trace("get_feature", 0)[0].report.size(), 256u);
}

TEST_F(Commands, ResetRefusedIsMinus20AndChipWithoutMarkerIsMinus50)
{
    // The scenario makes key 0 answer status 1 to command 0x20 and send a chip ID without its
    // marker.
    SimulatedKeys sim(1, {}, "0 status 1 command 20\n0 no_marker\n");
    EXPECT_EQ(lumo.ReSet(Path()), kResetRefused);
    ChipIdText chip;
    // Filled with 'x' so the check below proves the failing call writes 32 '0' characters rather
    // than leaving the buffer as it was.
    std::memset(chip, 'x', sizeof chip);
    EXPECT_EQ(lumo.GetChipID(chip, Path()), kBadChipMarker);
    EXPECT_EQ(std::string(chip), std::string(32, '0'));
}

TEST_F(Commands, FunctionNumber)
{
    struct Case {
        const char* scenario;
        int result;
        int16_t version;
        bool is255;
    };
    // Each row gives a scenario, the status GetFuncVer should return, the version it should leave,
    // and what FuncVerIs255 should say; a nonzero status makes FuncVerIs255 false even though the
    // version still reads 255.
    const Case cases[] = {
        {"", 0, 255, true},
        {"0 status -255 command 8C count *\n", -255, 255, false},  // answer 01 FF
        {"0 status -1 command 8C count *\n", -1, 255, false},      // answer FF FF
    };
    for (const Case& c : cases) {
        SimulatedKeys sim(
            1, [](keysim::ServerConfig& config) { config.keys[0].functionNumber = 255; }, c.scenario);
        int16_t version = 0;
        EXPECT_EQ(lumo.GetFuncVer(version, Path()), c.result) << c.scenario;
        EXPECT_EQ(version, c.version) << c.scenario;
        EXPECT_EQ(lumo.FuncVerIs255(Path()), c.is255) << c.scenario;
    }
}

TEST_F(Commands, DownloadCodeAndModelText)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].modelText = "Lumo-24K"; });
    CodeText code;
    EXPECT_EQ(lumo.GetDownloadCode(code, Path()), kOk);
    EXPECT_EQ(std::string(code), HexOf(keysim::DownloadCode(sim.KeyState(0))));
    CosInfoBuffer cos;
    // The 'x' fill shows that GetCosInfo zero-fills the rest of the field: after the 8 bytes of
    // "Lumo-24K", byte 8 and the last byte, 49, are both 0.
    std::memset(cos, 'x', sizeof cos);
    EXPECT_EQ(lumo.GetCosInfo(cos, Path()), kOk);
    EXPECT_EQ(std::string(cos, 8), "Lumo-24K");
    EXPECT_EQ(cos[8], '\0');
    EXPECT_EQ(cos[49], '\0');
    // GetDownloadCode sends 0x7D and GetCosInfo sends 0xF2, one request each.
    EXPECT_EQ(sim.Commands(0), Bytes("7D F2"));
}

// The key holds its model text in the ANSI code page: a Chinese text set in UTF-8
// reaches the client as GBK bytes, which GetCosInfo hands on as they came.
TEST_F(Commands, ChineseModelTextArrivesInGbk)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].modelText = "加密锁型号 Lumo-16K"; });
    CosInfoBuffer cos;
    std::memset(cos, 'x', sizeof cos);
    ASSERT_EQ(lumo.GetCosInfo(cos, Path()), kOk);
    const std::vector<uint8_t> text(cos, cos + sizeof cos);
    // 10 bytes for the five Chinese characters, 9 ASCII bytes for " Lumo-16K", then 31 zero bytes:
    // 50 in all.
    EXPECT_EQ(text, Concat({Bytes("BC D3 C3 DC CB F8 D0 CD BA C5"), Bytes("20 4C 75 6D 6F 2D 31 36 4B"), Fill(31, 0)}));
    EXPECT_EQ(platform::ansi::FromAnsi(std::string(cos, strnlen(cos, sizeof cos))), "加密锁型号 Lumo-16K");
    // The model name is found in the GBK text as in an ASCII one.
    EXPECT_EQ(lumo.CheckBinSizeForModel(16384, Path()), kOk);
    EXPECT_EQ(lumo.CheckBinSizeForModel(16385, Path()), kBinTooLargeForModel);
}

// The 50-byte field holds whole GBK characters: one that would pass its end is left
// out, never sent in half.
TEST_F(Commands, ModelTextFieldEndsOnACharacter)
{
    // 26 characters of 2 bytes each make 52 bytes, two more than the field holds.
    std::string chinese;
    for (int i = 0; i < 26; ++i)
        chinese += "锁";  // CB F8 in GBK
    struct Case {
        std::string model;
        std::vector<uint8_t> field;
    };
    std::vector<uint8_t> locks;
    for (int i = 0; i < 25; ++i)
        locks.insert(locks.end(), {0xCB, 0xF8});
    // In the first row 25 characters fill all 50 bytes with no terminating zero. In the second,
    // "A" takes byte 0 and 24 characters take bytes 1 to 48; the 25th would need bytes 49 and 50,
    // so byte 49 stays 0.
    const Case cases[] = {
        {chinese, locks},                                                         // 52 bytes: 25 characters
        {"A" + chinese, Concat({Bytes("41"), Slice(locks, 0, 48), Fill(1, 0)})},  // the 25th would pass byte 50
    };
    for (const Case& c : cases) {
        SimulatedKeys sim(1, [&](keysim::ServerConfig& config) { config.keys[0].modelText = c.model; });
        CosInfoBuffer cos;
        std::memset(cos, 'x', sizeof cos);
        ASSERT_EQ(lumo.GetCosInfo(cos, Path()), kOk);
        EXPECT_EQ(std::vector<uint8_t>(cos, cos + sizeof cos), c.field) << c.model;
    }
}

TEST_F(Commands, OpenKeyAtSixteenAndSeventeenCharacters)
{
    SimulatedKeys sim(1);
    // 17 characters are refused before the device is opened.
    EXPECT_EQ(lumo.OpenKey("0123456789ABCDEF0", Path()), kCodeTooLong);
    EXPECT_TRUE(sim.Trace("open").empty());
    // A wrong code is sent in both cases; the two requests must match, so hex digits are read the
    // same in either letter case.
    lumo.OpenKey("0123456789abcdef", Path());
    lumo.OpenKey("0123456789ABCDEF", Path());
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 2u);
    // 02 87, the 8 bytes the 16 digits stand for, then 8 zero bytes.
    const auto expected = Concat({Bytes("02 87 01 23 45 67 89 AB CD EF"), Fill(8, 0)});
    EXPECT_EQ(Slice(requests[0], 0, 18), expected);
    EXPECT_EQ(Slice(requests[1], 0, 18), expected);
    EXPECT_EQ(Open(sim, 0, Path()), kOk);
}

TEST_F(Commands, SetDownLodKeyFillsAndCutsItsFields)
{
    SimulatedKeys sim(1);
    CodeText code;
    // The empty first text and "abc" are each sent in a 16-byte field; the returned code is the
    // one the simulator derives and must open the key.
    ASSERT_EQ(lumo.SetDownLodKey("", "abc", code, Path()), kOk);
    EXPECT_EQ(std::string(code), HexOf(keysim::VerificationCode(sim.KeyState(0))));
    EXPECT_EQ(lumo.OpenKey(code, Path()), kOk);

    // A key text of more than 16 bytes is cut to its first 16.
    ASSERT_EQ(lumo.SetDownLodKey("abc", "0123456789ABCDEFGHIJ", code, Path()), kOk);
    EXPECT_EQ(lumo.OpenKey(code, Path()), kOk);

    const auto requests = sim.Requests(0);
    // Four requests: set key, open, set key, open.
    ASSERT_EQ(requests.size(), 4u);
    // An empty field is all 0xFF, and a short text is padded with 0xFF to 16 bytes, followed by a
    // zero byte.
    EXPECT_EQ(Slice(requests[0], 0, 35),
              Concat({Bytes("02 86"), Fill(16, 0xFF), Bytes("61 62 63"), Fill(13, 0xFF), Bytes("00")}));
    // The 20-byte second text keeps only "0123456789ABCDEF"; the previous key text "abc" now fills
    // the first field.
    EXPECT_EQ(Slice(requests[2], 0, 35), Concat({Bytes("02 86 61 62 63"), Fill(13, 0xFF),
                                                 Bytes("30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 00")}));
}

TEST_F(Commands, SetDownLodKeyWithoutAKeyWritesZeroDigits)
{
    // With no key present the call fails with kNoKey, and the code buffer is still overwritten
    // with 16 '0' characters.
    SimulatedKeys sim(0);
    CodeText code;
    std::memset(code, 'x', sizeof code);
    EXPECT_EQ(lumo.SetDownLodKey("", "abc", code, Path()), kNoKey);
    EXPECT_EQ(std::string(code), std::string(16, '0'));
}

TEST_F(Commands, DownLoadDataBlockSizes)
{
    struct Case {
        bool encrypted;
        int length;
        std::vector<int> blocks;
    };
    // 132 blocks of 248 plus one of 32 make 132 * 248 + 32 = 32768.
    std::vector<int> bigBlocks(132, 248);
    bigBlocks.push_back(32);
    // Encrypted data goes in blocks of up to 248 bytes and plain data in blocks of up to 252, so
    // 500 plain bytes become 252 + 248; a length of 0 sends only the start request.
    const Case cases[] = {
        {true, 0, {}}, {true, 248, {248}}, {true, 249, {248, 1}}, {true, 32768, bigBlocks}, {false, 500, {252, 248}},
    };
    for (const Case& c : cases) {
        SimulatedKeys sim(1);
        const Path key;
        ASSERT_EQ(Open(sim, 0, key), kOk);
        std::vector<uint8_t> bin(static_cast<size_t>(c.length));
        for (size_t i = 0; i < bin.size(); ++i)
            bin[i] = static_cast<uint8_t>(i * 7 + i / 256);
        EXPECT_EQ(lumo.DownLoadData(c.encrypted, bin.data(), c.length, key), kOk) << c.length;
        auto requests = sim.Requests(0);
        requests.erase(requests.begin());  // the open
        ASSERT_EQ(requests.size(), c.blocks.size() + 1) << c.length;
        // The start request carries the encrypted flag in byte 2.
        EXPECT_EQ(Slice(requests[0], 0, 4), Concat({Bytes("02 81"), {static_cast<uint8_t>(c.encrypted)}, {0}}));
        size_t offset = 0;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            const auto m = static_cast<size_t>(c.blocks[b]);
            // Each block is 02 80, its length byte, that many bytes of the bin, then a zero byte.
            EXPECT_EQ(Slice(requests[b + 1], 0, 3 + m + 1),
                      Concat({Bytes("02 80"), {static_cast<uint8_t>(m)}, Slice(bin, offset, m), {0}}))
                << c.length << " block " << b;
            offset += m;
        }
        EXPECT_EQ(sim.KeyState(0).client.bin, bin);
    }
}

TEST_F(Commands, DownLoadDataHoldsTheSemaphoreForTheWholeBin)
{
    SimulatedKeys sim(1);
    const Path key;
    ASSERT_EQ(Open(sim, 0, key), kOk);
    const std::vector<uint8_t> bin(32768, 0x42);
    std::atomic<bool> done{false};
    std::atomic<bool> running{false};
    // A second Lumo on another thread sends GetChipID (0x53) in a loop until the download ends.
    std::thread other([&] {
        Lumo second;
        ChipIdText chip;
        do {
            second.GetChipID(chip, key);
            running = true;
        } while (!done);
    });
    // The download starts only after the other thread has reached the key at least once, so the
    // two really overlap.
    while (!running)
        std::this_thread::yield();
    EXPECT_EQ(lumo.DownLoadData(true, bin.data(), 32768, key), kOk);
    done = true;
    other.join();
    const auto commands = sim.Commands(0);
    const auto begin = std::find(commands.begin(), commands.end(), 0x81);
    ASSERT_NE(begin, commands.end());
    // 32768 encrypted bytes take 133 blocks; all 133 must follow 0x81 directly, with no 0x53 from
    // the other thread between them.
    const auto end = begin + 134;  // 0x81 and 133 blocks, nothing between them
    ASSERT_LE(end, commands.end());
    EXPECT_EQ(std::count(begin + 1, end, 0x80), 133);
    EXPECT_GT(std::count(commands.begin(), commands.end(), 0x53), 0);  // the other thread did reach the key
}

TEST_F(Commands, DownLoadDataStopsAtTheFirstRefusal)
{
    SimulatedKeys sim(1);
    const std::vector<uint8_t> bin(600, 1);
    // The key is not open: the start command is refused and no block follows.
    EXPECT_EQ(lumo.DownLoadData(true, bin.data(), 600, Path()), keysim::client_status::kNotOpen);
    // Only the start command goes out when it is refused.
    EXPECT_EQ(sim.Commands(0), Bytes("81"));
}

TEST_F(Commands, CheckBinSizeForModelAtEachLimit)
{
    for (const ModelBinLimit& limit : ModelBinLimits) {
        // The model name is embedded in longer text, so it is found anywhere in the model string.
        const std::string model = "x " + std::string(limit.modelName) + " y";
        SimulatedKeys sim(1, [&](keysim::ServerConfig& config) { config.keys[0].modelText = model; });
        // A bin of exactly the limit passes and one byte more is refused.
        EXPECT_EQ(lumo.CheckBinSizeForModel(limit.largestBinSize, Path()), kOk) << model;
        EXPECT_EQ(lumo.CheckBinSizeForModel(limit.largestBinSize + 1, Path()), kBinTooLargeForModel) << model;
    }
    {
        SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].modelText = "Other"; });
        // A model text naming no known model sets no limit: even 1 GiB passes.
        EXPECT_EQ(lumo.CheckBinSizeForModel(1u << 30, Path()), kOk);
    }
    {
        // Two model names: held to both.
        SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].modelText = "Lumo-32K Lumo-2K"; });
        // 2049 fits Lumo-32K but not Lumo-2K, and it is refused, so the smaller limit applies.
        EXPECT_EQ(lumo.CheckBinSizeForModel(2049, Path()), kBinTooLargeForModel);
    }
    {
        SimulatedKeys sim(
            1, [](keysim::ServerConfig& config) { config.keys[0].modelText = "Lumo-2K"; },
            "0 status 5 command F2 count *\n");
        // With 0xF2 answered status 5, the check passes any size and sends only that one query.
        EXPECT_EQ(lumo.CheckBinSizeForModel(1u << 30, Path()), kOk);  // a failing 0xF2 sets no limit
        EXPECT_EQ(sim.Commands(0), Bytes("F2"));
    }
}

class BinFile : public Commands {
protected:
    // Writes size bytes of the pattern i % 251 to key.bin in the fixture's folder and returns its
    // path; each call overwrites the file.
    std::string Write(size_t size)
    {
        const std::string path = folder.Path() + "/key.bin";
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i % 251));
        return path;
    }
    TempFolder folder;
};

TEST_F(BinFile, MissingFileSendsNothing)
{
    SimulatedKeys sim(1);
    // A missing file fails before any device is opened.
    EXPECT_EQ(lumo.DownLoadBinFile(true, (folder.Path() + "/none.bin").c_str(), Path()), kBinFileCannotOpen);
    EXPECT_TRUE(sim.Trace("open").empty());
}

TEST_F(BinFile, FileTooLargeForTheModelSendsOnlyTheModelQuery)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].modelText = "Lumo-2K"; });
    // A 2049-byte file for a Lumo-2K key is refused after the model query alone, before any
    // download starts.
    EXPECT_EQ(lumo.DownLoadBinFile(true, Write(2049).c_str(), Path()), kBinTooLargeForModel);
    EXPECT_EQ(sim.Commands(0), Bytes("F2"));
}

TEST_F(BinFile, FunctionNumber255GetsTheBinLength)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].functionNumber = 255; });
    const Path key;
    ASSERT_EQ(Open(sim, 0, key), kOk);
    EXPECT_EQ(lumo.DownLoadBinFile(true, Write(300).c_str(), key), kOk);
    const auto requests = sim.Requests(0);
    // Open, model query, download start, two blocks for 300 encrypted bytes (248 + 52), function
    // number query, then 0x97 because the number is 255.
    EXPECT_EQ(sim.Commands(0), Bytes("87 F2 81 80 80 8C 97"));
    // 300 is 0x12C, sent as the four little-endian bytes 2C 01 00 00.
    EXPECT_EQ(Slice(requests.back(), 0, 6), Bytes("02 97 2C 01 00 00"));
    EXPECT_EQ(sim.KeyState(0).client.bin.size(), 300u);
    EXPECT_EQ(sim.KeyState(0).client.binLength, 300);
}

TEST_F(BinFile, OtherFunctionNumbersGetNoLength)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].functionNumber = 7; });
    const Path key;
    ASSERT_EQ(Open(sim, 0, key), kOk);
    EXPECT_EQ(lumo.DownLoadBinFile(false, Write(0).c_str(), key), kOk);
    // An empty plain file still sends the start command 0x81 with no blocks; function number 7
    // stops the sequence after 0x8C.
    EXPECT_EQ(sim.Commands(0), Bytes("87 F2 81 8C"));
}

TEST_F(BinFile, FailedDownloadAsksNoFunctionNumber)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].functionNumber = 255; });
    EXPECT_EQ(lumo.DownLoadBinFile(true, Write(300).c_str(), Path()), keysim::client_status::kNotOpen);
    // The key is not open, so the refused 0x81 ends the call before any 0x8C.
    EXPECT_EQ(sim.Commands(0), Bytes("F2 81"));
}

// No key takes a BIN longer than the largest model's, so a file of 2,000 MB is refused
// after at most one byte past that limit is read: at once, in little memory, whatever
// the key says of its model. Each call runs in a child, whose peak memory is its own.
TEST_F(BinFile, HugeFileIsRefusedWithoutReadingItWhole)
{
    // 2,000 MB, and 4 GiB and 100 bytes: a size whose low word alone would pass every limit.
    constexpr off_t kHugeSizes[] = {off_t{2000} * 1024 * 1024, (off_t{1} << 32) + 100};
    // A limit of 256 MiB of peak memory, in the kilobytes that ru_maxrss reports.
    constexpr long kMostPeakKilobytes = 256 * 1024;
    const std::string path = folder.Path() + "/huge.bin";
    for (const off_t huge : kHugeSizes) {
        SCOPED_TRACE(huge);
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            // The 4 GiB + 100 size has 100 as its low 32 bits, so a reader that kept only those
            // bits would find a tiny file.
            ASSERT_EQ(::ftruncate(fd, huge), 0);  // sparse: no disk, but all of it to read
            ::close(fd);
        }
        struct Case {
            const char* what;
            int keys;
            const char* modelText;
            const char* scenario;
            int expected;
            const char* commands;
        };
        // The no-key case expects kNoKey (-92) with nothing sent. The other three expect
        // kBinTooLargeForModel after only 0xF2, whether the query is refused, names no model, or
        // names a model whose limit the file passes.
        const Case cases[] = {
            {"no key", 0, "", "", kNoKey, ""},
            {"0xF2 refused", 1, "Lumo-2K", "0 status 5 command F2 count *\n", kBinTooLargeForModel, "F2"},
            {"no model named", 1, "Other", "", kBinTooLargeForModel, "F2"},
            {"over the model's limit", 1, "Lumo-MAIN", "", kBinTooLargeForModel, "F2"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SimulatedKeys sim(
                c.keys,
                [&](keysim::ServerConfig& config) {
                    if (c.keys > 0) {
                        config.keys[0].modelText = c.modelText;
                        // The key starts out open, so any download the client did start would not
                        // be refused for that reason.
                        config.keys[0].open = true;
                    }
                },
                c.scenario);
            const auto start = std::chrono::steady_clock::now();
            // The simulated keys are created before the fork, so the child talks to the same
            // simulator the parent inspects afterwards.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::alarm(60);  // a child that hangs ends
                // The exit status carries the result: each code of the table has its own.
                _exit(-lumo.DownLoadBinFile(true, path.c_str(), Path()) % 251);
            }
            int status = 0;
            rusage usage{};
            ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            // For example, kNoKey -92 becomes exit status 92 in the child and is compared as
            // -(-92) % 251 = 92 here.
            EXPECT_EQ(WEXITSTATUS(status), -c.expected % 251);
            EXPECT_LT(took, std::chrono::seconds(5));
            EXPECT_LT(usage.ru_maxrss, kMostPeakKilobytes)
                << "peak " << usage.ru_maxrss << " kB in " << took.count() << " ms";
            EXPECT_EQ(sim.Commands(), Bytes(c.commands));
        }
    }
}

class Areas : public Commands {
protected:
    // The i / 128 term shifts each 128-byte page, so pages sent at the wrong offset differ.
    static std::vector<uint8_t> Data(size_t size)
    {
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>(i / 128 + i);
        return data;
    }
    // The pages that went out: area, offset, count and data of each.
    static void ExpectPages(const std::vector<std::vector<uint8_t>>& requests, int area,
                            const std::vector<uint8_t>& data, size_t pages, bool endProbe)
    {
        // One request per data page, plus one for the end probe when there is one.
        ASSERT_EQ(requests.size(), pages + (endProbe ? 1 : 0));
        for (size_t p = 0; p < requests.size(); ++p) {
            const size_t offset = p * 128;
            const uint8_t count = p < pages ? 128 : 0;
            // A page is 02 9D, the area, the offset low and high bytes, the count, 128 bytes of
            // data (zeros for the count-0 probe), then a zero byte: 135 bytes.
            const auto expected = Concat({Bytes("02 9D"),
                                          {static_cast<uint8_t>(area), static_cast<uint8_t>(offset & 0xFF),
                                           static_cast<uint8_t>(offset >> 8), count},
                                          count ? Slice(data, offset, 128) : Fill(128, 0),
                                          {0}});
            EXPECT_EQ(Slice(requests[p], 0, 135), expected) << "page " << p;
        }
    }
    // Drops the first request, which is the OpenKey every Areas test sends first.
    std::vector<std::vector<uint8_t>> Pages(SimulatedKeys& sim)
    {
        auto requests = sim.Requests(0);
        requests.erase(requests.begin());  // the open
        return requests;
    }
};

TEST_F(Areas, TheKeyEndsEachAreaWithinTheUpdateFilesData)
{
    struct Case {
        int area;
        size_t dataSize;
        size_t pages;
        bool endProbe;  // the page at the end of the data, which reads no data
    };
    // Area 0 takes four data pages and its fifth, at offset 512, is answered -8050, which
    // WriteArea treats as the normal end. Areas 2 and 3 take every page of the data (2048 / 128 =
    // 16 and 28672 / 128 = 224) and then accept the count-0 page at the end.
    const Case cases[] = {
        {0, 2048, 4, false},  // the page at 512 is answered -8050
        {2, 2048, 16, true},  // the area ends where the data ends
        {3, 28672, 224, true},
    };
    for (const Case& c : cases) {
        SimulatedKeys sim(1);
        const Path key;
        ASSERT_EQ(Open(sim, 0, key), kOk);
        const auto data = Data(c.dataSize);
        EXPECT_EQ(lumo.WriteArea(c.area, data.data(), data.size(), key), kOk) << c.area;
        // When there is no end probe, the page that ended the area also carried data, hence pages
        // + 1.
        ExpectPages(Pages(sim), c.area, data, c.pages + (c.endProbe ? 0 : 1), c.endProbe);
        const auto area = sim.KeyState(0).client.areas[static_cast<size_t>(c.area)];
        // The key stores only a prefix of the data, as long as the area it accepted.
        EXPECT_EQ(area, Slice(data, 0, area.size())) << c.area;
    }
}

TEST_F(Areas, DataEndingBeforeTheAreaStopsWithMinus8051)
{
    {
        // 1000 bytes: the eighth page would run past the data and is neither read nor sent.
        SimulatedKeys sim(1);
        const Path key;
        ASSERT_EQ(Open(sim, 0, key), kOk);
        const auto data = Data(1000);
        // Seven pages cover 896 bytes; the eighth would need bytes 896 to 1023, past the 1000
        // given.
        EXPECT_EQ(lumo.WriteArea(2, data.data(), data.size(), key), kAreaDataExhausted);
        ExpectPages(Pages(sim), 2, data, 7, false);
    }
    {
        // 1024 bytes: the key takes the empty page at the data's end, so it wanted more.
        SimulatedKeys sim(1);
        const Path key;
        ASSERT_EQ(Open(sim, 0, key), kOk);
        const auto data = Data(1024);
        // 1024 bytes make exactly eight pages, and the key also accepts the count-0 page after
        // them, so it wanted more data than it was given.
        EXPECT_EQ(lumo.WriteArea(2, data.data(), data.size(), key), kAreaDataExhausted);
        ExpectPages(Pages(sim), 2, data, 8, true);
    }
}

TEST_F(Areas, OtherStatusEndsTheWrite)
{
    SimulatedKeys sim(1);
    const auto data = Data(2048);
    // Not open: the first page is refused and no other page is sent.
    EXPECT_EQ(lumo.WriteArea(2, data.data(), data.size(), Path()), keysim::client_status::kNotOpen);
    // Only the first page goes out when it is refused.
    EXPECT_EQ(sim.Commands(0), Bytes("9D"));
}

TEST_F(Areas, WriteAreaBlockSendsOnePage)
{
    SimulatedKeys sim(1);
    const Path key;
    ASSERT_EQ(Open(sim, 0, key), kOk);
    const auto id = Data(16);
    // The arguments are the data, area 1, offset 0 and count 16; a count of 129 is more than one
    // page holds and is refused without sending.
    EXPECT_EQ(lumo.WriteAreaBlock(id.data(), 1, 0, 16, key), kOk);
    EXPECT_EQ(lumo.WriteAreaBlock(id.data(), 1, 16, 16, key), -8050);  // passed on, not turned into 0
    EXPECT_EQ(lumo.WriteAreaBlock(id.data(), 1, 0, 129, key), kBadArgument);
    const auto pages = Pages(sim);
    ASSERT_EQ(pages.size(), 2u);
    // 6 header bytes, the 16 data bytes and 113 zeros make the 135-byte page.
    EXPECT_EQ(Slice(pages[0], 0, 135), Concat({Bytes("02 9D 01 00 00 10"), id, Fill(113, 0)}));
    EXPECT_EQ(sim.KeyState(0).client.areas[1], id);
}

class Search : public Commands {
protected:
    // Three keys; keys 0 and 2 share a chip ID and download key, so one code opens both.
    SimulatedKeys sim{3, [](keysim::ServerConfig& config) { config.keys[2].chipId = config.keys[0].chipId; }};
    // Declared after sim so that sim is built first, since the code is derived from key 0's state.
    std::string code = HexOf(keysim::VerificationCode(sim.KeyState(0)));
};

TEST_F(Search, FindLumoCountsTheKeysThatAcceptTheCode)
{
    Path path;
    // The index counts only keys that accept the code: index 0 is device 0, and index 1 skips
    // device 1, which refuses, and lands on device 2.
    ASSERT_EQ(lumo.FindLumo(0, code.c_str(), path), kOk);
    EXPECT_EQ(std::string(path.buffer), sim.DevicePath(0));
    ASSERT_EQ(lumo.FindLumo(1, code.c_str(), path), kOk);
    EXPECT_EQ(std::string(path.buffer), sim.DevicePath(2));
    // Every key tried is opened (0x87) and then closed (0x88). Device 0 is tried by both calls;
    // devices 1 and 2 only by the second, because the first stopped at device 0.
    EXPECT_EQ(sim.Commands(0), Bytes("87 88 87 88"));
    EXPECT_EQ(sim.Commands(1), Bytes("87 88"));
    EXPECT_EQ(sim.Commands(2), Bytes("87 88"));
    // No third accepting key exists, so the search fails and clears the path.
    EXPECT_EQ(lumo.FindLumo(2, code.c_str(), path), kNoKey);
    EXPECT_STREQ(path.buffer, "");
    EXPECT_TRUE(sim.EveryOpenClosed());
}

TEST_F(Search, CodeTooLongOpensNoKeyButClosesEach)
{
    Path path;
    // A 17-character code is refused before any open, yet each of the three devices still receives
    // a close.
    EXPECT_EQ(lumo.FindLumo(0, (code + "0").c_str(), path), kNoKey);
    for (int device = 0; device < 3; ++device)
        EXPECT_EQ(sim.Commands(device), Bytes("88")) << device;
}

}  // namespace
}  // namespace keyclient

namespace keyclient {
namespace {

TEST(SavedKeys, AKeyUpdatedInOneRunKeepsItsContentInTheNext)
{
    TempFolder folder;
    const std::string statePath = folder.Path() + "/keys.state";
    // Each simulator saves its keys to statePath and first loads whatever an earlier one saved
    // there.
    const auto withState = [&](keysim::ServerConfig& config) {
        config.statePath = statePath;
        keysim::LoadStateFile(statePath, config.keys);
    };
    // The same Lumo is used with both simulators, one after the other.
    Lumo lumo;
    CodeText code;
    const std::vector<uint8_t> area2(2048, 0x6C);
    {
        SimulatedKeys sim(1, withState);
        ASSERT_EQ(lumo.SetDownLodKey("", "first run", code, Path()), kOk);
        ASSERT_EQ(lumo.OpenKey(code, Path()), kOk);
        ASSERT_EQ(lumo.WriteArea(2, area2.data(), area2.size(), Path()), kOk);
        ASSERT_EQ(lumo.CloseKey(Path()), kOk);
    }
    SimulatedKeys sim(1, withState);
    // The code returned in the first run still opens the key in the second, so the download key
    // came back from the state file along with area 2.
    EXPECT_EQ(lumo.OpenKey(code, Path()), kOk);  // the download key of the first run
    EXPECT_EQ(sim.KeyState(0).client.areas[2], area2);
}

}  // namespace
}  // namespace keyclient
