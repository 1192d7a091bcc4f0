#include "WireClient.h"

#include <keysim/model/KeyState.h>
#include <keysim/server/KeyServer.h>
#include <keysim/server/Trace.h>
#include <keysim/server/TraceReader.h>
#include <keysim/testing/TempFolder.h>

#include <keysim/wire/Frames.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace keysim::test {
namespace {

using keysim::testing::TempFolder;

namespace wire = keysim_wire;
constexpr uint32_t kPid = 4242;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> Request(std::vector<uint8_t> bytes, size_t length = 256)
{
    bytes.resize(length, 0);
    return bytes;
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
    const std::vector<std::vector<uint8_t>> attributes = {
        {0x89, 0x36, 0x62, 0x87, 0x00, 0x01},
        {0x20, 0x20, 0x62, 0x87, 0x00, 0x01},
        {0x20, 0x20, 0x20, 0x20, 0x00, 0x01},
    };
    for (int device = 0; device < 3; ++device) {
        auto client = OpenKey(device);
        auto reply = client->Call(static_cast<uint8_t>(wire::Op::Attributes), {});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->payload, attributes[static_cast<size_t>(device)]) << device;
    }
    auto client = OpenKey(1);
    EXPECT_EQ(client->Call(static_cast<uint8_t>(wire::Op::Descriptor), {})->payload, mouse.descriptor);
    client = OpenKey(0);
    EXPECT_EQ(client->Call(static_cast<uint8_t>(wire::Op::Descriptor), {})->payload, BuildKeyReportDescriptor(256));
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
    EXPECT_EQ(client->Call(static_cast<uint8_t>(wire::Op::Attributes), {})->error, 1167u);

    WireClient late(server_->DevicePath(0));
    EXPECT_EQ(late.Open(kPid)->error, 1167u);
    OpenKey(1);
    const auto faults = Filter(Trace(), "fault");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].fault, "hid-0 unplug_after 3");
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

TEST_F(ServerTest, MalformedFramesCloseOnlyTheirConnection)
{
    Serve(Config());
    std::vector<uint8_t> open = {1, 12, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        open.push_back(0);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> before = {
        {"first frame not open", {4, 2, 0, 0, 0, 0x02, 0x53}},
        {"open of wrong size", {1, 4, 0, 0, 0, 1, 2, 3, 4}},
        {"length past the limit", {1, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"unknown op", {9, 0, 0, 0, 0}},
    };
    for (const auto& [name, bytes] : before) {
        WireClient client(server_->DevicePath(0));
        ASSERT_TRUE(client.SendRaw(bytes)) << name;
        EXPECT_TRUE(client.ClosedByServer()) << name;
    }
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> after = {
        {"second open", open},
        {"empty set_feature", {4, 0, 0, 0, 0}},
        {"empty get_feature", {5, 0, 0, 0, 0}},
        {"attributes with payload", {2, 1, 0, 0, 0, 7}},
        {"scsi too short", {6, 3, 0, 0, 0, 1, 2, 3}},
        {"scsi cdb length past 16",
         {6, 22, 0, 0, 0, 1, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}},
        {"scsi data out length mismatch",
         {6, 22, 0, 0, 0, 0, 5, 0xDD, 0xFE, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}},
        {"length past the limit", {4, 0x01, 0x00, 0x10, 0x00}},
    };
    for (const auto& [name, bytes] : after) {
        auto client = OpenKey();
        ASSERT_TRUE(client->SendRaw(bytes)) << name;
        EXPECT_TRUE(client->ClosedByServer()) << name;
    }
    // A half frame followed by a hang-up.
    {
        WireClient client(server_->DevicePath(0));
        client.SendRaw({1, 12, 0});
    }
    auto client = OpenKey();
    EXPECT_EQ(client->SetFeature(Request({0x02, 0x53}))->error, 0u);
    EXPECT_EQ(client->GetFeature(256)->payload[0], 0x20);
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

// A connection no thread can be started for is closed unserved; the server serves the
// next one and still saves its state when it stops.
TEST_F(ServerTest, AConnectionWithoutAThreadIsRefusedAndTheServerGoesOn)
{
    ServerConfig config = Config();
    config.statePath = folder_.File("state");
    std::atomic<int> starts{0};
    config.startConnectionThread = [&starts](std::function<void()> serve) {
        if (++starts == 1)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(serve));
    };
    Serve(std::move(config));

    WireClient refused(server_->DevicePath(0));
    ASSERT_TRUE(refused.Connected());
    EXPECT_FALSE(refused.Open(kPid).has_value());
    EXPECT_TRUE(refused.ClosedByServer());

    auto served = OpenKey();
    auto answer = served->GetFeature(256);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->error, 0u);
    served.reset();
    server_->Stop();
    EXPECT_EQ(starts, 2);
    EXPECT_NE(ReadText(folder_.File("state")).find("[key 0]"), std::string::npos);
}

}  // namespace
}  // namespace keysim::test
