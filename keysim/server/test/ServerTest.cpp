#include "JoinedThread.h"
#include "WireClient.h"

#include <keysim/model/KeyState.h>
#include <keysim/server/KeyServer.h>
#include <keysim/server/ScopedSimulator.h>
#include <keysim/server/Trace.h>
#include <keysim/server/TraceReader.h>
#include <keysim/testing/ByteText.h>
#include <keysim/testing/TempFolder.h>

#include <simwire/FrameIo.h>
#include <simwire/Frames.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

namespace keysim::test {
namespace {

using keysim::testing::Concat;
using keysim::testing::Slice;
using keysim::testing::TempFolder;

namespace wire = simwire;
constexpr uint32_t kPid = 4242;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::vector<uint8_t> Request(std::vector<uint8_t> bytes, size_t length = 256)
{
    bytes.resize(length, 0);
    return bytes;
}

// Sends count get_feature requests of the longest report without reading a reply; false
// (a failure said) when one cannot be sent.
bool SendLongestGets(WireClient& client, int count)
{
    std::vector<uint8_t> buffer(65535, 0);
    buffer[0] = 1;
    for (int i = 0; i < count; ++i)
        if (!client.SendFrame(static_cast<uint8_t>(wire::Op::GetFeature), buffer)) {
            ADD_FAILURE() << "request " << i << " could not be sent";
            return false;
        }
    return true;
}

class ServerTest : public ::testing::Test {
protected:
    ServerConfig Config(int keys = 1)
    {
        ServerConfig config = MakeKeysConfig(folder_.Path(), keys);
        config.tracePath = TracePath();
        return config;
    }
    void Serve(ServerConfig config)
    {
        server_ = std::make_unique<KeyServer>(std::move(config));
        server_->Start();
    }
    void ServeScenario(const std::string& scenario, int keys = 1)
    {
        ServerConfig config = Config(keys);
        config.scenario = ParseScenario(scenario);
        Serve(std::move(config));
    }
    std::unique_ptr<WireClient> OpenKey(int device = 0, uint32_t pid = kPid)
    {
        auto client = std::make_unique<WireClient>(server_->DevicePath(device));
        EXPECT_TRUE(client->Connected());
        auto reply = client->Open(pid);
        EXPECT_TRUE(reply && reply->error == 0);
        return client;
    }
    std::string TracePath() const { return folder_.File("trace.jsonl"); }
    std::vector<TraceEvent> Trace() const { return ReadTraceFile(TracePath()); }

    TempFolder folder_;
    std::unique_ptr<KeyServer> server_;
};

TEST_F(ServerTest, DeviceListAttributesAndDescriptorsInOrder)
{
    ServerConfig config = Config(2);
    DeviceSpec mouse;
    mouse.isKey = false;
    mouse.vendorId = 0x2020;
    mouse.productId = 0x8762;
    mouse.descriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0};
    config.devices.insert(config.devices.begin() + 1, mouse);
    config.devices[2].vendorId = 0x2020;
    config.devices[2].productId = 0x2020;
    Serve(config);

    EXPECT_EQ(ReadText(folder_.File("devices")), "hid-0\nhid-1\nhid-2\n");
    // The open's reply carries the attributes, then the report descriptor.
    const std::vector<std::vector<uint8_t>> attributes = {
        {0x89, 0x36, 0x62, 0x87, 0x00, 0x01},
        {0x20, 0x20, 0x62, 0x87, 0x00, 0x01},
        {0x20, 0x20, 0x20, 0x20, 0x00, 0x01},
    };
    const std::vector<std::vector<uint8_t>> descriptors = {BuildKeyReportDescriptor(256), mouse.descriptor,
                                                           BuildKeyReportDescriptor(256)};
    for (size_t device = 0; device < 3; ++device) {
        WireClient client(server_->DevicePath(static_cast<int>(device)));
        auto reply = client.Open(kPid);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->error, 0u);
        std::vector<uint8_t> expected = attributes[device];
        expected.insert(expected.end(), descriptors[device].begin(), descriptors[device].end());
        EXPECT_EQ(reply->payload, expected) << device;
    }
}

TEST(KeyReportDescriptor, DeclaresBothReportsWithTheLength)
{
    const std::vector<uint8_t> expected = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                                           0x00, 0x75, 0x08, 0x85, 0x01, 0x09, 0x01, 0x96, 0x00, 0x02, 0xB1,
                                           0x02, 0x85, 0x02, 0x09, 0x02, 0x96, 0x00, 0x02, 0xB1, 0x02, 0xC0};
    EXPECT_EQ(BuildKeyReportDescriptor(513), expected);
}

TEST_F(ServerTest, ChipIdExchangeIsTracedByteForByte)
{
    ServerConfig config = Config(1);
    config.reportLength = 20;
    config.keys[0].chipId = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    Serve(config);
    {
        auto client = OpenKey(0, 1234);
        auto set = client->SetFeature({0x02, 0x53, 0x00, 0x00});
        ASSERT_TRUE(set);
        EXPECT_EQ(set->error, 0u);
        auto get = client->GetFeature(20);
        ASSERT_TRUE(get);
        EXPECT_EQ(get->error, 0u);
        EXPECT_EQ(get->payload, (std::vector<uint8_t>{0x20, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                                      0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00, 0x00, 0x00}));
        // A longer buffer still gets one report's worth.
        EXPECT_EQ(client->GetFeature(100)->payload.size(), 20u);
    }
    server_->Stop();
    EXPECT_EQ(ReadText(TracePath()),
              "{\"pid\":1234,\"device\":0,\"event\":\"open\",\"report\":\"\"}\n"
              "{\"pid\":1234,\"device\":0,\"event\":\"set_feature\",\"report\":\"02 53 00 00\"}\n"
              "{\"pid\":1234,\"device\":0,\"event\":\"get_feature\",\"report\":"
              "\"20 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 00 00\"}\n"
              "{\"pid\":1234,\"device\":0,\"event\":\"get_feature\",\"report\":"
              "\"20 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 00 00 00\"}\n"
              "{\"pid\":1234,\"device\":0,\"event\":\"close\",\"report\":\"\"}\n");
    const auto events = Trace();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].report, (std::vector<uint8_t>{0x02, 0x53, 0x00, 0x00}));
    EXPECT_EQ(events[2].pid, 1234u);
}

TEST_F(ServerTest, WrongReportIdsAreRefused)
{
    Serve(Config());
    auto client = OpenKey();
    EXPECT_EQ(client->SetFeature({0x01, 0x53})->error, 87u);
    EXPECT_EQ(client->GetFeature(16, 2)->error, 87u);
    EXPECT_TRUE(Filter(Trace(), "set_feature").empty());
}

TEST_F(ServerTest, HeldDeviceRefusesOpens)
{
    ServeScenario("1 held\n", 2);
    WireClient held(server_->DevicePath(1));
    auto reply = held.Open(77);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error, 32u);
    EXPECT_TRUE(held.ClosedByServer());
    OpenKey(0);  // the other key opens

    const auto events = Trace();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].event, "fault");
    EXPECT_EQ(events[0].fault, "1 held");
    EXPECT_EQ(events[1].event, "open_refused");
    EXPECT_EQ(events[1].pid, 77u);
    EXPECT_EQ(events[1].device, 1);
    EXPECT_EQ(events[2].event, "open");
}

TEST_F(ServerTest, GetFeatureTimesOutCountTimesThenAnswers)
{
    ServeScenario("0 get_feature error 121 count 2\n");
    auto client = OpenKey();
    ASSERT_EQ(client->SetFeature(Request({0x02, 0x01}))->error, 0u);
    EXPECT_EQ(client->GetFeature(256)->error, 121u);
    EXPECT_EQ(client->GetFeature(256)->error, 121u);
    auto answer = client->GetFeature(256);
    EXPECT_EQ(answer->error, 0u);
    EXPECT_EQ(answer->payload[0], DefaultKeyState(0).idVersion);
    EXPECT_EQ(Filter(Trace(), "fault").size(), 2u);
    EXPECT_EQ(Filter(Trace(), "get_feature").size(), 1u);
}

struct FaultCase {
    const char* scenario;
    std::vector<uint8_t> request;
    uint32_t setError;
    uint32_t getError;
    std::vector<uint8_t> answerStart;  // first bytes of the answer when the get succeeds
    size_t answerLength;
};

TEST_F(ServerTest, FaultsChangeWhatTheCallerSees)
{
    const std::vector<FaultCase> cases = {
        {"0 set_feature error 31", {0x02, 0x01}, 31, 0, {0x00}, 256},  // not delivered: answer stays zero
        {"0 set_feature error 121 delivered", {0x02, 0x05}, 121, 0, {DefaultKeyState(0).versionEx}, 256},
        {"0 no_marker", {0x02, 0x53}, 0, 0, {0x00, DefaultKeyState(0).chipId[0]}, 256},
        {"0 status -2 command 01", {0x02, 0x01}, 0, 0, {0xFE, 0xFF}, 256},
        {"0 status -2 command 02", {0x02, 0x01}, 0, 0, {DefaultKeyState(0).idVersion, 0x00}, 256},
        {"0 short 5", {0x02, 0x53}, 0, 0, {0x20}, 5},
        {"0 report_length 9", {0x02, 0x53}, 0, 0, {0x20, DefaultKeyState(0).chipId[0]}, 9},
        {"0 get_feature error 31 command 53", {0x02, 0x53}, 0, 31, {}, 0},
    };
    for (const FaultCase& c : cases) {
        server_.reset();
        std::filesystem::remove(TracePath());
        ServeScenario(c.scenario);
        auto client = OpenKey();
        EXPECT_EQ(client->SetFeature(Request(c.request))->error, c.setError) << c.scenario;
        auto answer = client->GetFeature(256);
        ASSERT_TRUE(answer) << c.scenario;
        EXPECT_EQ(answer->error, c.getError) << c.scenario;
        if (c.getError == 0) {
            EXPECT_EQ(answer->payload.size(), c.answerLength) << c.scenario;
            ASSERT_GE(answer->payload.size(), c.answerStart.size()) << c.scenario;
            EXPECT_TRUE(std::equal(c.answerStart.begin(), c.answerStart.end(), answer->payload.begin())) << c.scenario;
        }
        // A fault counts once: the next exchange is clean.
        EXPECT_EQ(client->SetFeature(Request({0x02, 0x53}))->error, 0u) << c.scenario;
        EXPECT_EQ(client->GetFeature(256)->payload[0], 0x20) << c.scenario;
    }
}

TEST_F(ServerTest, UnplugAfterExchangesRemovesTheDevice)
{
    ServeScenario("hid-0 unplug_after 3\n", 2);
    auto client = OpenKey(0);
    EXPECT_EQ(client->SetFeature(Request({0x02, 0x53}))->error, 0u);
    EXPECT_EQ(client->GetFeature(256)->error, 0u);
    EXPECT_EQ(ReadText(folder_.File("devices")), "hid-0\nhid-1\n");
    EXPECT_EQ(client->GetFeature(256)->error, 0u);  // the third exchange still answers
    EXPECT_EQ(ReadText(folder_.File("devices")), "hid-1\n");
    EXPECT_EQ(client->GetFeature(256)->error, 1167u);
    // The handle of an unplugged device still closes.
    EXPECT_EQ(client->Close()->error, 0u);

    WireClient late(server_->DevicePath(0));
    EXPECT_EQ(late.Open(kPid)->error, 1167u);
    OpenKey(1);
    const auto faults = Filter(Trace(), "fault");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].fault, "hid-0 unplug_after 3");
    EXPECT_EQ(Filter(Trace(), "close", 0).size(), 1u);
}

TEST_F(ServerTest, TwoConnectionsShareOneKeyState)
{
    Serve(Config());
    auto first = OpenKey(0, 1);
    auto second = OpenKey(0, 2);
    EXPECT_EQ(first->SetFeature(Request({0x02, 0x07, 1, 2, 3, 4, 5, 6, 7, 8}))->error, 0u);
    EXPECT_EQ(second->SetFeature(Request({0x02, 0x02}))->error, 0u);
    auto answer = second->GetFeature(256);
    EXPECT_EQ(std::vector<uint8_t>(answer->payload.begin(), answer->payload.begin() + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The answer is the key's: the first connection reads the same one.
    EXPECT_EQ(first->GetFeature(256)->payload, answer->payload);

    // Many connections at once, each asking and reading under its own pid.
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (uint32_t pid = 100; pid < 108; ++pid)
        threads.emplace_back([&, pid] {
            WireClient client(server_->DevicePath(0));
            if (!client.Open(pid))
                return;
            for (int i = 0; i < 20; ++i)
                if (client.SetFeature(Request({0x02, 0x53})) && client.GetFeature(256))
                    ++good;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 160);
    EXPECT_EQ(server_->KeyStateSnapshot(0).idSeed, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Hostile peers: each case's connection is dropped (its handle closed and traced when it
// had one), while a real client's handle, open all along, goes on being served.
TEST_F(ServerTest, HostilePeersLoseOnlyTheirConnection)
{
    Serve(Config());
    std::vector<uint8_t> open = {1, 12, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        open.push_back(0);
    struct HostileCase {
        const char* name;
        bool opened;  // the peer opens a handle first
        std::vector<uint8_t> bytes;
        bool hangsUp;  // the peer goes away mid-frame instead of waiting to be dropped
    };
    const std::vector<HostileCase> cases = {
        {"first frame not open", false, {4, 2, 0, 0, 0, 0x02, 0x53}, false},
        {"close before any open", false, {7, 0, 0, 0, 0}, false},
        {"open of wrong size", false, {1, 4, 0, 0, 0, 1, 2, 3, 4}, false},
        {"length past the limit", false, {1, 0xFF, 0xFF, 0xFF, 0x7F}, false},
        {"unknown op", false, {9, 0, 0, 0, 0}, false},
        {"garbage", false, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x13, 0x37, 0x00, 0x00, 0x00}, false},
        {"second open", true, open, false},
        {"empty set_feature", true, {4, 0, 0, 0, 0}, false},
        {"empty get_feature", true, {5, 0, 0, 0, 0}, false},
        {"close with payload", true, {7, 1, 0, 0, 0, 7}, false},
        {"a retired op (attributes)", true, {2, 0, 0, 0, 0}, false},
        {"scsi too short", true, {6, 3, 0, 0, 0, 1, 2, 3}, false},
        {"scsi cdb length past 16",
         true,
         {6, 22, 0, 0, 0, 1, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0},
         false},
        {"scsi data out length mismatch",
         true,
         {6, 22, 0, 0, 0, 0, 5, 0xDD, 0xFE, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0},
         false},
        {"length past the limit", true, {4, 0x01, 0x00, 0x10, 0x00}, false},
        {"an open cut short", false, {1, 12, 0}, true},
        {"a report cut short", true, {4, 0x00, 0x01, 0x00, 0x00, 0x02, 0x53}, true},
        {"a header cut short", true, {5, 0x00}, true},
    };
    auto real = OpenKey(0, 1);
    size_t opened = 0;
    for (const HostileCase& c : cases) {
        {
            auto client = c.opened ? OpenKey(0, 2) : std::make_unique<WireClient>(server_->DevicePath(0));
            ASSERT_TRUE(client->SendRaw(c.bytes)) << c.name;
            if (!c.hangsUp) {
                EXPECT_TRUE(client->ClosedByServer()) << c.name;
            }
        }
        opened += c.opened ? 1 : 0;
        EXPECT_EQ(real->SetFeature(Request({0x02, 0x53}))->error, 0u) << c.name;
        EXPECT_EQ(real->GetFeature(256)->payload[0], 0x20) << c.name;
        // The hostile peer's handle is closed and traced (a hang-up is seen in its turn).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (Filter(Trace(), "close").size() < opened && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(Filter(Trace(), "close").size(), opened) << c.name;
    }
    for (const TraceEvent& close : Filter(Trace(), "close"))
        EXPECT_EQ(close.pid, 2u);
}

// Close ends the handle (its share lock, its traced close) and keeps the connection for
// the next open; the handle of a connection that just ends is closed the same way.
TEST_F(ServerTest, CloseEndsTheHandleAndTheConnectionCarriesTheNextOpen)
{
    Serve(Config());
    WireClient first(server_->DevicePath(0));
    ASSERT_EQ(first.Open(1, 0)->error, 0u);  // shares nothing
    WireClient refused(server_->DevicePath(0));
    EXPECT_EQ(refused.Open(2)->error, 32u);
    EXPECT_TRUE(refused.ClosedByServer());  // a refused open ends its connection

    auto closed = first.Close();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->error, 0u);
    EXPECT_TRUE(closed->payload.empty());
    auto second = OpenKey(0, 3);  // the lock went with the close
    ASSERT_EQ(first.Open(4)->error, 0u);
    EXPECT_EQ(first.SetFeature(Request({0x02, 0x53}))->error, 0u);
    EXPECT_EQ(first.GetFeature(256)->payload[0], 0x20);
    ASSERT_EQ(first.Close()->error, 0u);
    second.reset();  // ends without a close
    server_->Stop();

    std::vector<std::pair<std::string, uint32_t>> seen;
    for (const TraceEvent& event : Trace())
        seen.emplace_back(event.event, event.pid);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"open", 1},        {"open_refused", 2}, {"close", 1}, {"open", 3},  {"open", 4},
        {"set_feature", 4}, {"get_feature", 4},  {"close", 4}, {"close", 3},
    };
    EXPECT_EQ(seen, expected);
}

// One loop serves everyone: a peer that sends its request a byte at a time holds nobody up,
// and is answered once its frame is whole.
TEST_F(ServerTest, ATricklingPeerHoldsNobodyUp)
{
    Serve(Config());
    WireClient trickler(server_->DevicePath(0));
    std::vector<uint8_t> open =
        wire::RequestFrame(static_cast<uint8_t>(wire::Op::Open), Concat({Le32(9), Le32(0xC0000000u), Le32(3)}));
    std::atomic<bool> sent{false};
    std::atomic<bool> stop{false};  // the test ended early: the rest is not sent
    JoinedThread trickle(
        [&] {
            for (size_t i = 0; i < open.size() && !stop; ++i) {
                trickler.SendRaw({open[i]});
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            sent = true;
        },
        [&] { stop = true; });
    auto real = OpenKey(0, 1);
    int exchanges = 0;
    while (!sent) {
        const auto start = std::chrono::steady_clock::now();
        const auto set = real->SetFeature(Request({0x02, 0x53}));
        const auto get = real->GetFeature(256);
        ASSERT_TRUE(set && get) << "exchange " << exchanges << " was not answered";
        EXPECT_EQ(set->error, 0u);
        EXPECT_EQ(get->error, 0u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        ++exchanges;
    }
    trickle.Join();
    EXPECT_GT(exchanges, 10);
    auto answer = trickler.ReadReply();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, 0u);
}

TEST_F(ServerTest, DriveSocketAnswersScsiBlocks)
{
    ServerConfig config = Config(2);
    config.devices[1].drive = 'e';
    Serve(config);
    auto drive = std::make_unique<WireClient>(server_->DrivePath('E'));
    ASSERT_EQ(drive->Open(9)->error, 0u);

    const std::vector<uint8_t> request = {0x00, 0x53};
    auto write = drive->Scsi(false, {0xDD, 0xFE, 0x00, 0x02, 0x00}, 2, request);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->error, 0u);
    EXPECT_EQ(write->payload, (std::vector<uint8_t>{0x00}));
    auto read = drive->Scsi(true, {0xD1, 0xFE, 0x00, 0x00, 0x00, 0x11, 0x00}, 17);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->payload.size(), 18u);
    EXPECT_EQ(read->payload[0], 0x00);  // SCSI status
    EXPECT_EQ(read->payload[1], 0x20);
    const auto chip = DefaultKeyState(1).chipId;
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), read->payload.begin() + 2));

    // A block the key does not know: check condition. HID frames on the drive: invalid function.
    auto unknown = drive->Scsi(true, {0x12, 0, 0, 0, 36, 0}, 36);
    EXPECT_EQ(unknown->payload[0], 0x02);
    EXPECT_EQ(drive->SetFeature({0x02, 0x53})->error, 1u);
    drive.reset();

    const auto events = Trace();
    const auto writes = Filter(events, "scsi_write", 1);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].report, request);
    EXPECT_EQ(writes[0].pid, 9u);
    EXPECT_EQ(writes[0].line, "{\"pid\":9,\"device\":1,\"event\":\"scsi_write\",\"report\":\"00 53\","
                              "\"cdb\":\"DD FE 00 02 00\"}");
    const auto reads = Filter(events, "scsi_read", 1);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].report.size(), 17u);
    EXPECT_EQ(reads[0].cdb, (std::vector<uint8_t>{0xD1, 0xFE, 0x00, 0x00, 0x00, 0x11, 0x00}));
    // The refused block is traced as a fault with the block the caller gave.
    const auto faults = Filter(events, "fault", 1);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 36, 0}));
    for (const auto& event : events) {
        if (event.event != "scsi_write" && event.event != "scsi_read" && event.event != "fault") {
            EXPECT_EQ(event.line.find("cdb"), std::string::npos) << event.line;
        }
    }
}

TEST(TraceLine, CommandBlockIsReadBackAndCheckedLikeTheReport)
{
    const TraceEvent scsi = ParseTraceLine(
        "{\"pid\":7,\"device\":2,\"event\":\"scsi_read\",\"report\":\"20 01\",\"cdb\":\"D1 FE 00 00 00 02 00\"}");
    EXPECT_EQ(scsi.report, (std::vector<uint8_t>{0x20, 0x01}));
    EXPECT_EQ(scsi.cdb, (std::vector<uint8_t>{0xD1, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00}));
    EXPECT_TRUE(ParseTraceLine("{\"pid\":7,\"device\":0,\"event\":\"set_feature\",\"report\":\"02 53\"}").cdb.empty());
    for (const char* bad : {"{\"pid\":7,\"device\":0,\"event\":\"scsi_write\",\"report\":\"00\",\"cdb\":\"DD F\"}",
                            "{\"pid\":7,\"device\":0,\"event\":\"scsi_write\",\"report\":\"00\",\"cdb\":\"XY\"}"})
        EXPECT_THROW(ParseTraceLine(bad), std::runtime_error) << bad;
    const std::vector<uint8_t> cdb = {0xDD, 0xFE, 0x00, 0x01, 0x00};
    EXPECT_EQ(FormatTraceLine(1, 0, "scsi_write", std::vector<uint8_t>{0x00}, {}, cdb),
              "{\"pid\":1,\"device\":0,\"event\":\"scsi_write\",\"report\":\"00\",\"cdb\":\"DD FE 00 01 00\"}\n");
}

TEST_F(ServerTest, StopRemovesSocketsAndSavesState)
{
    ServerConfig config = Config(1);
    config.devices[0].drive = 'F';
    config.statePath = folder_.File("state.txt");
    Serve(config);
    auto client = OpenKey();
    client->SetFeature(Request({0x02, 0x55, 0x00}));
    server_->Stop();
    EXPECT_FALSE(std::filesystem::exists(folder_.File("hid-0")));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("drive-F")));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("devices")));
    EXPECT_TRUE(client->ClosedByServer());
    EXPECT_NE(ReadText(config.statePath).find("hid_only = 1"), std::string::npos);
}

TEST_F(ServerTest, SecondServerInTheSameFolderIsRefused)
{
    Serve(Config());
    KeyServer second(Config());
    EXPECT_THROW(second.Start(), std::runtime_error);
    // The running one is untouched.
    OpenKey();
}

TEST_F(ServerTest, ConfigurationErrorsAreReported)
{
    ServerConfig badKey = Config(1);
    badKey.devices[0].key = 3;
    EXPECT_THROW(KeyServer{badKey}, std::invalid_argument);
    ServerConfig badDevice = Config(1);
    badDevice.scenario = ParseScenario("hid-4 held");
    EXPECT_THROW(KeyServer{badDevice}, std::invalid_argument);
    ServerConfig badLength = Config(1);
    badLength.reportLength = 1;
    EXPECT_THROW(KeyServer{badLength}, std::invalid_argument);
}

// The simulator serves only in a folder of its user's own that nobody else can reach:
// a folder open to others or a link (to any folder) is refused with a message naming
// it; a missing one is created closed to others.
TEST_F(ServerTest, AFolderOthersCouldReachIsRefused)
{
    const std::string open = folder_.File("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string own = folder_.File("own");
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    const std::string link = folder_.File("link");
    std::filesystem::create_directory_symlink(own, link);
    const struct {
        std::string folder;
        const char* why;
    } refused[] = {{open, "mode 777"}, {link, "is a link"}, {link + "/", "is a link"}};
    for (const auto& c : refused) {
        ServerConfig config = MakeKeysConfig(c.folder, 1);
        KeyServer server(config);
        try {
            server.Start();
            ADD_FAILURE() << c.folder << " was served";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.folder), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(own + "/hid-0"));
    }

    const std::string fresh = folder_.File("new/keysim");
    KeyServer server(MakeKeysConfig(fresh, 1));
    server.Start();
    struct stat info {};
    ASSERT_EQ(::lstat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Links planted at the names the simulator writes (the device list's aside name, the
// trace) are never written through: the device list replaces its link, the trace refuses.
TEST_F(ServerTest, PlantedLinksAreNotWrittenThrough)
{
    const std::string victim = folder_.File("victim");
    std::ofstream(victim) << "untouched";
    std::filesystem::create_symlink(victim, folder_.File("devices.tmp"));
    std::filesystem::create_symlink(victim, folder_.File("linked-trace"));

    ServerConfig linkedTrace = Config();
    linkedTrace.tracePath = folder_.File("linked-trace");
    KeyServer refused(linkedTrace);
    EXPECT_THROW(refused.Start(), std::runtime_error);

    Serve(Config());
    OpenKey();
    EXPECT_EQ(ReadText(victim), "untouched");
    EXPECT_EQ(ReadText(folder_.File("devices")), "hid-0\n");
    EXPECT_FALSE(std::filesystem::is_symlink(folder_.File("devices")));
}

// A flood of idle connections beyond the cap does not lock real clients out: the
// connection idle longest that holds no handle is dropped for each new one; when every
// connection holds a handle the new one is refused, and the server goes on.
TEST_F(ServerTest, AFloodOfIdleConnectionsDoesNotLockRealClientsOut)
{
    ServerConfig config = Config();
    config.connectionCap = 4;
    config.statePath = folder_.File("state");
    Serve(std::move(config));
    auto holder = OpenKey(0, 1);
    std::vector<std::unique_ptr<WireClient>> flood;
    for (int i = 0; i < 20; ++i)
        flood.push_back(std::make_unique<WireClient>(server_->DevicePath(0)));
    auto newcomer = OpenKey(0, 2);
    EXPECT_EQ(newcomer->GetFeature(256)->error, 0u);
    EXPECT_EQ(holder->GetFeature(256)->error, 0u);
    size_t dropped = 0;
    for (auto& idle : flood)
        dropped += idle->ClosedByServer(std::chrono::milliseconds(100)) ? 1 : 0;
    EXPECT_GE(dropped, 18u);  // at most the cap's room stays served

    // Every connection holds a handle: a new one is refused, the holders go on.
    auto third = OpenKey(0, 3);
    auto fourth = OpenKey(0, 4);
    WireClient refused(server_->DevicePath(0));
    EXPECT_FALSE(refused.Open(5).has_value());
    for (WireClient* client : {holder.get(), newcomer.get(), third.get(), fourth.get()})
        EXPECT_EQ(client->GetFeature(256)->error, 0u);
    // A closed handle leaves its connection idle: the next newcomer takes its place.
    ASSERT_EQ(holder->Close()->error, 0u);
    OpenKey(0, 6);
    EXPECT_TRUE(holder->ClosedByServer());
    server_->Stop();
    EXPECT_NE(ReadText(folder_.File("state")).find("[key 0]"), std::string::npos);
    EXPECT_EQ(Filter(Trace(), "open").size(), 5u);
    EXPECT_EQ(Filter(Trace(), "close").size(), 5u);
}

// A peer that sends many requests before it reads any reply: the server answers at the
// pace the peer takes the replies, serves others meanwhile, keeps a connection with half a
// frame at the cap, and once the peer stops sending still answers every whole request.
TEST_F(ServerTest, RepliesWaitForTheirPeerAndStillGoAfterItStopsSending)
{
    ServerConfig config = Config();
    config.connectionCap = 3;
    config.scenario = ParseScenario("0 report_length 65535\n");
    Serve(std::move(config));
    constexpr int kRequests = 40;  // 2.6 MB of answers: far more than a socket holds
    auto busy = OpenKey(0, 1);
    // Blocked on the replies nobody takes when the test ends early: its sending side is shut.
    JoinedThread sender(
        [&busy] {
            if (SendLongestGets(*busy, kRequests))
                busy->StopSending();
        },
        [&busy] { busy->StopSending(); });

    // A server held up by the busy peer would answer only once its replies are taken, long
    // after the other's read gives up (5 s): its answer in time is the fast path's, by far.
    auto other = OpenKey(0, 2);
    const auto asked = std::chrono::steady_clock::now();
    const auto answer = other->GetFeature(64);
    ASSERT_TRUE(answer.has_value()) << "the busy peer held the server up";
    EXPECT_EQ(answer->error, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
    WireClient halfFrame(server_->DevicePath(0));
    ASSERT_TRUE(halfFrame.SendRaw({static_cast<uint8_t>(wire::Op::Open), 12, 0}));
    // The half frame has arrived: the first settle's round accepts it, the second reads it.
    server_->Settle();
    server_->Settle();
    WireClient beyondTheCap(server_->DevicePath(0));
    EXPECT_FALSE(beyondTheCap.Open(3).has_value()) << "nothing at rest to drop: refused";
    std::vector<uint8_t> rest = Concat({{0, 0}, Le32(3), Le32(3), Le32(3)});
    ASSERT_TRUE(halfFrame.SendRaw(rest));
    const auto opened = halfFrame.ReadReply();
    ASSERT_TRUE(opened.has_value()) << "the half-sent open was kept";
    EXPECT_EQ(opened->error, 0u);

    for (int i = 0; i < kRequests; ++i) {
        const auto reply = busy->ReadReply();
        ASSERT_TRUE(reply.has_value()) << "reply " << i;
        EXPECT_EQ(reply->error, 0u);
        EXPECT_EQ(reply->payload.size(), 65535u);
    }
    sender.Join();
    EXPECT_TRUE(busy->ClosedByServer());
    EXPECT_EQ(Filter(Trace(), "get_feature").size(), kRequests + 1u);
}

// A header announcing more than its op carries ends the connection at once (its handle
// closed in the trace), before any of the payload is taken; the longest legal frame of each
// op is still answered.
TEST_F(ServerTest, AFrameLongerThanItsOpCarriesEndsItsConnectionAtItsHeader)
{
    Serve(Config());
    const struct {
        uint8_t op;
        uint32_t length;
        bool opened;  // sent on an open handle
    } tooLong[] = {
        {static_cast<uint8_t>(wire::Op::Open), 13, false},
        {static_cast<uint8_t>(wire::Op::Open), wire::kMaxPayload, false},
        {static_cast<uint8_t>(wire::Op::Close), 1, true},
        {static_cast<uint8_t>(wire::Op::SetFeature), 65536, true},
        {static_cast<uint8_t>(wire::Op::GetFeature), wire::kMaxPayload, true},
        {static_cast<uint8_t>(wire::Op::Scsi), wire::kMaxPayload + 1, true},
        {0, 1, true},
        {2, 12, false},
    };
    size_t opens = 0;
    for (const auto& c : tooLong) {
        auto client = c.opened ? OpenKey(0, kPid + static_cast<uint32_t>(opens++))
                               : std::make_unique<WireClient>(server_->DevicePath(0));
        ASSERT_TRUE(client->SendRaw(Concat({{c.op}, Le32(c.length)})));
        EXPECT_TRUE(client->ClosedByServer(std::chrono::seconds(2))) << int{c.op} << " of " << c.length;
    }
    EXPECT_EQ(Filter(Trace(), "close").size(), opens);

    auto client = OpenKey();
    std::vector<uint8_t> longest(65535, 0);
    longest[0] = 2;
    EXPECT_EQ(client->SetFeature(longest)->error, 0u);
    EXPECT_EQ(client->GetFeature(65535)->error, 0u);
}

// A frame that stops half received is dropped once it has stalled past the deadline (its
// open closed in the trace); one still coming, however slowly, is answered, and so is every
// request of a peer that takes its replies long after the deadline. The trickle's pauses are
// a small part of the deadline, so a slow machine that stretches them keeps them under it,
// and the whole frame takes longer than the deadline however fast the machine.
TEST_F(ServerTest, AFrameStalledPastTheDeadlineIsDroppedOneStillComingIsNot)
{
    using Clock = std::chrono::steady_clock;  // the server's clock for its deadline
    constexpr auto kDeadline = std::chrono::milliseconds(1000);
    constexpr auto kPause = std::chrono::milliseconds(60);
    constexpr size_t kPiece = 8;
    ServerConfig config = Config();
    config.stallDeadline = kDeadline;
    config.scenario = ParseScenario("0 report_length 65535\n");
    Serve(std::move(config));
    const std::vector<uint8_t> frame =
        wire::RequestFrame(static_cast<uint8_t>(wire::Op::SetFeature), Request({0x02, 0x53}));

    auto stalled = OpenKey(0, 1);
    ASSERT_TRUE(stalled->SendRaw(Slice(frame, 0, 20)));
    WireClient halfHeader(server_->DevicePath(0));
    ASSERT_TRUE(halfHeader.SendRaw({static_cast<uint8_t>(wire::Op::Open), 12}));

    auto slowReader = OpenKey(0, 2);
    constexpr int kRequests = 40;  // 2.6 MB of answers: far more than a socket holds
    // Blocked on the replies nobody takes when the test ends early: its sending side is shut.
    JoinedThread sender([&slowReader] { SendLongestGets(*slowReader, kRequests); },
                        [&slowReader] { slowReader->StopSending(); });

    auto trickling = OpenKey(0, 3);
    const auto trickleStarted = Clock::now();
    auto lastSent = trickleStarted;
    Clock::duration longestPause{};
    for (size_t at = 0; at < frame.size(); at += kPiece) {  // 33 pieces: 2 s for the whole frame
        if (at > 0)
            std::this_thread::sleep_for(kPause);
        const auto now = Clock::now();
        longestPause = std::max(longestPause, now - lastSent);
        lastSent = now;
        ASSERT_TRUE(trickling->SendRaw(Slice(frame, at, std::min(kPiece, frame.size() - at))));
    }
    const auto longestMs = std::chrono::duration_cast<std::chrono::milliseconds>(longestPause).count();
    ASSERT_GT(Clock::now() - trickleStarted, kDeadline) << "the frame came faster than the deadline";
    const auto answered = trickling->ReadReply();
    ASSERT_TRUE(answered.has_value()) << "a frame still coming was dropped (its longest pause " << longestMs
                                      << " ms, the deadline " << kDeadline.count() << " ms)";
    EXPECT_EQ(answered->error, 0u);

    // Past their deadline long ago; the wait is for a loop thread the machine runs late.
    EXPECT_TRUE(stalled->ClosedByServer(std::chrono::seconds(5)));
    EXPECT_TRUE(halfHeader.ClosedByServer(std::chrono::seconds(5)));
    for (int i = 0; i < kRequests; ++i) {
        const auto reply = slowReader->ReadReply();
        ASSERT_TRUE(reply.has_value()) << "reply " << i;
        EXPECT_EQ(reply->payload.size(), 65535u);
    }
    sender.Join();
    const auto closes = Filter(Trace(), "close");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].pid, 1u);
}

// At the cap, connections with half a frame are kept while they may still come, and the
// refusal says that is what holds the server (not open handles); once stalled past the
// deadline they go and another client gets its answer. The refusal comes a moment after
// the half frames arrive: the deadline is long beside it, so a slow machine keeps it inside.
TEST_F(ServerTest, AtTheCapHalfFramesAreNamedInTheRefusalAndGoOnceStalled)
{
    ServerConfig config = Config();
    config.connectionCap = 3;
    config.stallDeadline = std::chrono::milliseconds(1500);
    Serve(std::move(config));
    auto holder = OpenKey(0, 1);
    std::vector<std::unique_ptr<WireClient>> halfFrames;
    for (int i = 0; i < 2; ++i) {
        halfFrames.push_back(std::make_unique<WireClient>(server_->DevicePath(0)));
        ASSERT_TRUE(halfFrames.back()->SendRaw({static_cast<uint8_t>(wire::Op::Open), 12, 0, 0, 0, 1}));
    }
    // The half frames have arrived: the first settle's round accepts them (their listener
    // was ready when it was asked), the second reads what they sent.
    server_->Settle();
    server_->Settle();
    ::testing::internal::CaptureStderr();
    WireClient refused(server_->DevicePath(0));
    const bool servedAtTheCap = refused.Open(2).has_value();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(servedAtTheCap);
    EXPECT_NE(said.find("1 hold an open handle, 2 have half a frame or unsent replies"), std::string::npos) << said;

    // Each goes at its deadline (the wait is for a loop thread the machine runs late).
    for (auto& halfFrame : halfFrames)
        EXPECT_TRUE(halfFrame->ClosedByServer(std::chrono::seconds(10)));
    auto other = OpenKey(0, 3);
    const auto answer = other->GetFeature(256);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->error, 0u);
    EXPECT_EQ(holder->GetFeature(256)->error, 0u);
}

// A loop thread the system cannot start fails the start with a message: nothing is left
// served, and neither the server nor a ScopedSimulator aborts as it goes.
TEST_F(ServerTest, ALoopThreadThatCannotStartFailsTheStart)
{
    ServerConfig config = Config();
    config.startThread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    const std::string folder = folder_.Path();
    EXPECT_EXIT(
        {
            int failures = 0;
            try {
                KeyServer server(config);
                server.Start();
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ++failures;
            }
            try {
                ScopedSimulator simulator(config);
            } catch (const std::runtime_error&) {
                ++failures;
            }
            const bool left =
                std::filesystem::exists(folder + "/hid-0") || std::filesystem::exists(folder + "/devices");
            std::exit(failures == 2 && !left ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "cannot start the loop thread: Resource temporarily unavailable");
}

// Out of descriptors the server neither spins nor stops: it drops an idle connection
// to take the new one, and refuses one when nothing can go.
TEST_F(ServerTest, OutOfDescriptorsTheServerDropsIdleConnectionsAndGoesOn)
{
    Serve(Config());
    auto holder = OpenKey(0, 1);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto cpuSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double cpuBefore = cpuSeconds();
    std::vector<std::unique_ptr<WireClient>> flood;
    {
        // A few descriptors above those open now: the flood (client and server ends) uses them up.
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 24);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        for (int i = 0; i < 40; ++i) {
            auto idle = std::make_unique<WireClient>(server_->DevicePath(0));
            if (!idle->Connected())
                break;
            flood.push_back(std::move(idle));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server meets the limit
        // Room on this side (which shares the limit) for the newcomer and the server's end of it.
        flood.erase(flood.begin(), flood.begin() + 6);
        auto newcomer = std::make_unique<WireClient>(server_->DevicePath(0));
        ASSERT_TRUE(newcomer->Connected());
        auto reply = newcomer->Open(2);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->error, 0u);
        EXPECT_EQ(holder->GetFeature(256)->error, 0u);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    }
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.2) << "the server spun on its listener";
    EXPECT_EQ(holder->GetFeature(256)->error, 0u);
}

}  // namespace
}  // namespace keysim::test
