// Discovery, the two transports and the generic transaction, as seen on the wire.
#include "PathBuffer.h"

#include <keyclient/Lumo.h>
#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/SimulatedKeys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace keyclient {
namespace {

using keysim::testing::Bytes;
using keysim::testing::Concat;
using keysim::testing::Fill;
using keysim::testing::OtherDevice;
using keysim::testing::SimulatedKeys;
using test::Path;

TEST(Discovery, CountsOnlyAcceptedDevicesInEnumerationOrder)
{
    SimulatedKeys sim(2, [](keysim::ServerConfig& config) {
        // Devices: a non-key (0x2020, 0x8762), key 0, a (0x2020, 0x2020) key, key 1.
        keysim::DeviceSpec third;
        third.key = 1;
        third.vendorId = 0x2020;
        third.productId = 0x2020;
        keysim::DeviceSpec key0 = config.devices[0];
        keysim::DeviceSpec key1 = config.devices[1];
        key1.key = 1;
        config.devices = {OtherDevice(0x2020, 0x8762), key0, third, key1};
    });
    Lumo lumo;
    Path path;
    ASSERT_EQ(lumo.FindPort(0, path), kOk);
    EXPECT_EQ(std::string(path.buffer), sim.DevicePath(1));
    ASSERT_EQ(lumo.FindPort(1, path), kOk);
    EXPECT_EQ(std::string(path.buffer), sim.DevicePath(2));
    ASSERT_EQ(lumo.FindPort(2, path), kOk);
    EXPECT_EQ(std::string(path.buffer), sim.DevicePath(3));
    EXPECT_EQ(lumo.FindPort(3, path), kNoKey);
    EXPECT_STREQ(path.buffer, "");
    EXPECT_EQ(lumo.FindPort(-1, path), kNoKey);
}

TEST(Discovery, NoKeyGivesMinus92AndSendsNothing)
{
    SimulatedKeys sim(0, [](keysim::ServerConfig& config) { config.devices = {OtherDevice(0x1234, 0x5678)}; });
    Lumo lumo;
    Path path;
    EXPECT_EQ(lumo.FindPort(0, path), kNoKey);
    ChipIdText chip;
    EXPECT_EQ(lumo.GetChipID(chip, Path()), kNoKey);
    EXPECT_EQ(lumo.CloseKey(Path()), kNoKey);
    EXPECT_TRUE(sim.Trace("set_feature").empty());
}

TEST(HidTransport, RequestFillsTheReportAndTheAnswerIsTheReportsFirstBytes)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    EXPECT_EQ(lumo.ReSet(Path()), kOk);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 1u);
    std::vector<uint8_t> expected(256, 0);
    expected[0] = 0x02;
    expected[1] = 0x20;
    EXPECT_EQ(requests[0], expected);
    EXPECT_TRUE(sim.EveryOpenClosed());
}

TEST(HidTransport, ReportLongerThanTheBufferIsRefused)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.reportLength = 600; });
    Lumo lumo;
    ChipIdText chip;
    EXPECT_EQ(lumo.GetChipID(chip, Path()), kSendFailed);
    EXPECT_TRUE(sim.Trace("set_feature").empty());
}

// A send that times out may never have reached the key: its answer is read (the key's
// previous one, or this request's), but the exchange is a failed send either way.
TEST(HidTransport, SendTimingOutIsAFailedSendThoughTheAnswerIsRead)
{
    struct Case {
        const char* scenario;
        size_t requestsTaken;
    };
    const Case cases[] = {{"0 set_feature error 121 command 94\n", 0},
                          {"0 set_feature error 121 command 94 delivered\n", 1}};
    const std::vector<uint8_t> update = Fill(17, 0x3C);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        SimulatedKeys sim(1, {}, c.scenario);
        Lumo lumo;
        EXPECT_EQ(lumo.SendCommand(0x94, update.data(), 17, nullptr, 0, Path()), kSendFailed);
        EXPECT_EQ(sim.Requests(0).size(), c.requestsTaken);
        EXPECT_EQ(sim.Trace("get_feature", 0).size(), 1u);
        EXPECT_TRUE(sim.EveryOpenClosed());
    }
}

// A request goes out only whole: one that is longer than the device's report is refused
// with nothing sent, one that fills the report exactly goes out.
TEST(HidTransport, RequestThatDoesNotFitTheReportIsRefused)
{
    for (const int reportLength : {18, 64, 200}) {
        SCOPED_TRACE(reportLength);
        SimulatedKeys sim(
            1, [&](keysim::ServerConfig& config) { config.reportLength = static_cast<uint32_t>(reportLength); });
        Lumo lumo;
        const int fits = reportLength - 2;  // report id, command byte and data
        const std::vector<uint8_t> data = Fill(static_cast<size_t>(fits) + 1, 0x5A);
        EXPECT_EQ(lumo.SendCommand(0x88, data.data(), fits + 1, nullptr, 0, Path()), kSendFailed);
        EXPECT_TRUE(sim.Requests(0).empty());
        EXPECT_NE(lumo.SendCommand(0x88, data.data(), fits, nullptr, 0, Path()), kSendFailed);
        const auto requests = sim.Requests(0);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], Concat({{0x02, 0x88}, Fill(static_cast<size_t>(fits), 0x5A)}));
    }
}

// An answer shorter than the bytes a command reads is a failed receive, whether the key
// sent fewer bytes or its report is shorter; an answer that covers them is the key's.
// Over a drive path the read phase's DataTransferLength tells how many bytes came.
TEST(ShortAnswer, ShorterThanTheCommandReadsIsMinus94OnEitherTransport)
{
    struct Case {
        const char* fault;
        bool chipId;  // GetChipID reads 17 bytes; else OpenKey with a wrong code reads 2
        int expected;
    };
    const Case cases[] = {
        {"short 0\n", false, kReceiveFailed},
        {"short 1\n", false, kReceiveFailed},
        {"short 2\n", false, 0x0102},  // the key's refusal of the code
        {"short 16\n", true, kReceiveFailed},
        {"short 17\n", true, kOk},
        {"report_length 16\n", true, kReceiveFailed},
    };
    for (const bool drive : {false, true}) {
        for (const Case& c : cases) {
            const std::string scenario = std::string(drive ? "drive-E " : "0 ") + c.fault;
            SCOPED_TRACE(scenario);
            SimulatedKeys sim(
                1,
                [&](keysim::ServerConfig& config) {
                    if (drive)
                        config.devices[0].drive = 'E';
                },
                scenario);
            Lumo lumo;
            const Path path(drive ? "\\\\.\\E:" : "");
            ChipIdText chip;
            const int result = c.chipId ? lumo.GetChipID(chip, path) : lumo.OpenKey("0123456789abcdef", path);
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(sim.Trace(drive ? "scsi_read" : "get_feature", 0).size(), 1u) << "no second read";
            if (c.chipId && c.expected != kOk) {
                EXPECT_EQ(std::string(chip), std::string(32, '0'));
            }
            EXPECT_FALSE(sim.KeyState(0).open);
        }
    }
}

TEST(HidTransport, SendFailingOtherwiseIsMinus93WithoutReceive)
{
    SimulatedKeys sim(1, {}, "0 set_feature error 31\n");
    Lumo lumo;
    EXPECT_EQ(lumo.CloseKey(Path()), kSendFailed);
    EXPECT_TRUE(sim.Trace("get_feature").empty());
}

TEST(HidTransport, ReceiveTimingOutIsRepeatedUntilTheAnswerComes)
{
    SimulatedKeys sim(1, {}, "0 get_feature error 121 count 3\n");
    Lumo lumo;
    int16_t version = 0;
    EXPECT_EQ(lumo.GetFuncVer(version, Path()), kOk);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(sim.Trace("fault", 0).size(), 3u);
    EXPECT_EQ(sim.Trace("get_feature", 0).size(), 1u);
    EXPECT_EQ(sim.Requests(0).size(), 1u);  // the request went out once
}

TEST(HidTransport, ReceiveThatNeverStopsTimingOutGivesUpWithMinus94)
{
    SimulatedKeys sim(1, {}, "0 get_feature error 121 count *\n");
    Lumo lumo;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lumo.CloseKey(Path()), kReceiveFailed);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_GT(sim.Trace("fault", 0).size(), 10u);
    EXPECT_TRUE(sim.EveryOpenClosed());
}

TEST(HidTransport, ReceiveFailingOtherwiseIsMinus94AtOnce)
{
    SimulatedKeys sim(1, {}, "0 get_feature error 31\n");
    Lumo lumo;
    int32_t id1 = 5;
    int32_t id2 = 6;
    EXPECT_EQ(lumo.GetID(id1, id2, Path()), kReceiveFailed);
    EXPECT_EQ(id1, 5);
    EXPECT_EQ(sim.Trace("fault", 0).size(), 1u);
}

class ScsiTransport : public ::testing::Test {
protected:
    SimulatedKeys sim{1, [](keysim::ServerConfig& config) { config.devices[0].drive = 'E'; }};
    Lumo lumo;
};

TEST_F(ScsiTransport, DrivePathSendsTheRequestFromByte0AndReadsTheAnswer)
{
    const Path drive("\\\\.\\E:");
    ChipIdText chip;
    ASSERT_EQ(lumo.GetChipID(chip, drive), kOk);
    EXPECT_EQ(std::string(chip), keysim::ToHex(sim.KeyState(0).chipId));
    const auto writes = sim.Trace("scsi_write", 0);
    const auto reads = sim.Trace("scsi_read", 0);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(writes[0].report, Bytes("00 53"));  // L = request length + 1
    EXPECT_EQ(reads[0].report.size(), 17u);
    // The command blocks: 16 bytes each, L (2) and the answer length (17) little-endian.
    EXPECT_EQ(writes[0].cdb, Bytes("DD FE 00 02 00 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(reads[0].cdb, Bytes("D1 FE 00 00 00 11 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_TRUE(sim.Trace("set_feature").empty());
}

TEST_F(ScsiTransport, WritePhaseCarriesTheWholeRequest)
{
    EXPECT_EQ(lumo.OpenKey("0123456789abcdef", Path("\\\\.\\E:")), 0x0102);  // a wrong code, refused by the key
    const auto writes = sim.Trace("scsi_write", 0);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].report, Bytes("00 87 01 23 45 67 89 AB CD EF 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(writes[0].cdb, Bytes("DD FE 00 12 00 00 00 00 00 00 00 00 00 00 00 00"));  // L = 18
    const auto reads = sim.Trace("scsi_read", 0);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].report.size(), 2u);
    EXPECT_EQ(reads[0].cdb, Bytes("D1 FE 00 00 00 02 00 00 00 00 00 00 00 00 00 00"));
}

// The lengths in the command blocks take both bytes: the longest request (L = 256)
// and the longest answer (256 bytes) carry a high byte of 1.
TEST_F(ScsiTransport, CommandBlocksCarryBothLengthBytes)
{
    struct Case {
        int data;
        const char* writeCdb;
        const char* readCdb;
    };
    const Case cases[] = {
        {0, "DD FE 00 02 00 00 00 00 00 00 00 00 00 00 00 00", "D1 FE 00 00 00 02 00 00 00 00 00 00 00 00 00 00"},
        {253, "DD FE 00 FF 00 00 00 00 00 00 00 00 00 00 00 00", "D1 FE 00 00 00 FF 00 00 00 00 00 00 00 00 00 00"},
        {kMaxCommandData, "DD FE 00 00 01 00 00 00 00 00 00 00 00 00 00 00",
         "D1 FE 00 00 00 00 01 00 00 00 00 00 00 00 00 00"},
    };
    const Path drive("\\\\.\\E:");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::vector<uint8_t> payload = Fill(static_cast<size_t>(c.data), 0x5A);
        std::vector<uint8_t> answer(static_cast<size_t>(c.data) + 1, 0);
        lumo.SendCommand(0x88, payload.data(), c.data, answer.data(), c.data, drive);
        const auto writes = sim.Trace("scsi_write", 0);
        const auto reads = sim.Trace("scsi_read", 0);
        ASSERT_FALSE(writes.empty());
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(writes.back().report.size(), static_cast<size_t>(c.data) + 2);
        EXPECT_EQ(writes.back().cdb, Bytes(c.writeCdb));
        EXPECT_EQ(reads.back().report.size(), static_cast<size_t>(c.data) + 2);
        EXPECT_EQ(reads.back().cdb, Bytes(c.readCdb));
    }
}

// A request longer than the key's report is refused whole on either transport: HID sends
// nothing, a drive refuses the write with a check condition. The BIN download and the
// area write fail with -93 and the key stores none of what they carried.
TEST(LongRequest, RefusedWholeOnEitherTransportAndNothingStored)
{
    std::vector<uint8_t> bin(1500);
    for (size_t i = 0; i < bin.size(); ++i)
        bin[i] = static_cast<uint8_t>(i % 251 + 1);  // no zeros: a zero stored is one that never came
    const std::vector<uint8_t> area = Fill(keysim::kAreaSizes[2], 0x5A);
    const std::vector<uint8_t> before = Fill(keysim::kAreaSizes[2], 0x11);
    for (const bool drive : {false, true}) {
        for (const uint32_t reportLength : {18u, 64u}) {
            SCOPED_TRACE(testing::Message() << (drive ? "drive" : "HID") << ", report of " << reportLength);
            SimulatedKeys sim(1, [&](keysim::ServerConfig& config) {
                config.reportLength = reportLength;
                config.keys[0].open = true;
                config.keys[0].client.areas[2] = before;
                if (drive)
                    config.devices[0].drive = 'E';
            });
            Lumo lumo;
            const Path path(drive ? "\\\\.\\E:" : "");
            EXPECT_EQ(lumo.DownLoadData(true, bin.data(), static_cast<int>(bin.size()), path), kSendFailed);
            EXPECT_EQ(lumo.WriteArea(2, area.data(), area.size(), path), kSendFailed);

            const std::vector<uint8_t> stored = sim.KeyState(0).client.bin;
            EXPECT_TRUE(stored.empty()) << stored.size() << " bytes stored, "
                                        << std::count(stored.begin(), stored.end(), 0) << " of them zeros";
            EXPECT_EQ(sim.KeyState(0).client.areas[2], before);
            // The start command went to the key; no block and no page reached it.
            std::vector<uint8_t> delivered;
            for (const auto& event : sim.Trace(drive ? "scsi_write" : "set_feature", 0))
                delivered.push_back(event.report.at(1));
            EXPECT_EQ(delivered, Bytes("81"));
            const auto faults = sim.Trace("fault", 0);
            EXPECT_EQ(faults.size(), drive ? 2u : 0u);  // the first block and the first page
            for (const auto& fault : faults)
                EXPECT_EQ(fault.fault, "write longer than the report");
        }
    }
}

TEST_F(ScsiTransport, FiveCharactersAreNoDrivePath)
{
    ChipIdText chip;
    EXPECT_EQ(lumo.GetChipID(chip, Path("\\\\.\\E")), kNoKey);  // goes to HID, where no such device exists
    EXPECT_TRUE(sim.Trace("scsi_write").empty());
}

}  // namespace
}  // namespace keyclient

namespace keyclient {
namespace {

// Over a drive path both lengths of every command are on the wire: the write phase
// carries the request from byte 0 (request length + 1 bytes), the read phase asks
// for exactly the command's answer length.
TEST(ScsiLengths, EveryCommandSendsItsRequestAndAsksForItsAnswerLength)
{
    keysim::testing::SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.devices[0].drive = 'F'; });
    Lumo lumo;
    const Path drive("\\\\.\\F:");
    struct Case {
        const char* name;
        std::function<void()> call;
        uint8_t command;
        size_t requestLength;
        size_t answerLength;
    };
    int16_t version = 0;
    int32_t id1 = 0;
    int32_t id2 = 0;
    ChipIdText chip;
    CodeText code;
    CosInfoBuffer cos;
    const uint8_t page[16] = {};
    const Case cases[] = {
        {"NT_GetIDVersion", [&] { lumo.NT_GetIDVersion(version, drive); }, 0x01, 1, 1},
        {"GetID", [&] { lumo.GetID(id1, id2, drive); }, 0x02, 1, 8},
        {"ReSet", [&] { lumo.ReSet(drive); }, 0x20, 2, 1},
        {"GetChipID", [&] { lumo.GetChipID(chip, drive); }, 0x53, 1, 17},
        {"GetDownloadCode", [&] { lumo.GetDownloadCode(code, drive); }, 0x7D, 1, 10},
        {"DownLoadData", [&] { lumo.DownLoadData(true, nullptr, 0, drive); }, 0x81, 2, 2},
        {"SetDownLodKey", [&] { lumo.SetDownLodKey("", "", code, drive); }, 0x86, 33, 10},
        {"OpenKey", [&] { lumo.OpenKey("00", drive); }, 0x87, 17, 2},
        {"CloseKey", [&] { lumo.CloseKey(drive); }, 0x88, 1, 2},
        {"GetFuncVer", [&] { lumo.GetFuncVer(version, drive); }, 0x8C, 1, 2},
        {"SetBinLength", [&] { lumo.SetBinLength(300, drive); }, 0x97, 4, 2},
        {"WriteAreaBlock", [&] { lumo.WriteAreaBlock(page, 1, 0, 16, drive); }, 0x9D, 133, 2},
        {"GetCosInfo", [&] { lumo.GetCosInfo(cos, drive); }, 0xF2, 1, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t writesBefore = sim.Trace("scsi_write", 0).size();
        const size_t readsBefore = sim.Trace("scsi_read", 0).size();
        c.call();
        const auto writes = sim.Trace("scsi_write", 0);
        const auto reads = sim.Trace("scsi_read", 0);
        ASSERT_EQ(writes.size(), writesBefore + 1);
        ASSERT_EQ(reads.size(), readsBefore + 1);
        const auto& request = writes.back().report;
        ASSERT_EQ(request.size(), c.requestLength + 1);
        EXPECT_EQ(request[0], 0);  // the report-id place goes out unchanged
        EXPECT_EQ(request[1], c.command);
        EXPECT_EQ(writes.back().cdb[3], static_cast<uint8_t>(c.requestLength + 1));
        EXPECT_EQ(reads.back().cdb[5], static_cast<uint8_t>(c.answerLength));
        EXPECT_EQ(reads.back().report.size(), c.answerLength);
    }
}

}  // namespace
}  // namespace keyclient
