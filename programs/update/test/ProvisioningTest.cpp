// The provisioning sequence against simulated keys: what crosses the wire, in
// which order, and what the key holds afterwards.
#include <keysim/tools/UpdateFileWriter.h>

#include <update/Provisioning.h>
#include <update/UpdateFile.h>

#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ui/ScriptedPrompts.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace update::test {
namespace {

using Bytes = std::vector<uint8_t>;
using keysim::testing::Concat;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;
using keysim::testing::TempFolder;
using namespace keysim::tools;  // the update-file writer

const std::string kInitPrompt = "将要对加密锁进行初始化的操作，请单击确定后耐心等待。";

class RecordingStatus : public StatusSink {
public:
    void SetStatusText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

template <typename Container> Bytes ToBytes(const Container& c) { return Bytes(c.begin(), c.end()); }

// The commands of the sequence when the file's code opens the key: 0x99, 0x94, the BIN,
// the ID page, the pages of areas 0, 3 and 2 up to the page the key ends each with, 0x88.
Bytes CommandsAfterOpening(uint16_t binLength)
{
    Bytes commands = {0x99, 0x94};
    if (binLength < 0x8000) {
        commands.push_back(0x81);
        commands.insert(commands.end(), (binLength + 247u) / 248u, 0x80);
    }
    commands.push_back(0x9D);                                // the ID
    commands.insert(commands.end(), 512 / 128 + 1, 0x9D);    // area 0 and its end
    commands.insert(commands.end(), 28672 / 128 + 1, 0x9D);  // area 3
    commands.insert(commands.end(), 2048 / 128 + 1, 0x9D);   // area 2
    commands.push_back(0x88);
    return commands;
}

class ProvisioningTest : public ::testing::Test {
protected:
    // Serves one key (its state given) with the faults of the scenario.
    void Serve(const std::string& scenario = "", keysim::KeyState key = keysim::DefaultKeyState(0))
    {
        sim_ = std::make_unique<SimulatedKeys>(
            1, [&](keysim::ServerConfig& config) { config.keys[0] = std::move(key); }, scenario);
        const std::string path = sim_->DevicePath(0);
        ASSERT_LT(path.size(), sizeof keyPath_);
        std::memset(keyPath_, 0, sizeof keyPath_);
        std::memcpy(keyPath_, path.data(), path.size());
    }
    keysim::KeyState Key() const { return sim_->KeyState(0); }

    // A file for the served key as it is now.
    void MakeFileForKey(size_t binSize) { content_ = ContentForKey(Key(), binSize); }

    // Writes the file, reads it as the update handler does, and runs the sequence.
    bool Update()
    {
        WriteUpdateFile(files_.File("update.dat"), content_);
        EXPECT_TRUE(OpenUpdateFile(files_.File("update.dat"), context_)) << context_.strMessage;
        EXPECT_TRUE(ReadUpdateFile(*record_, context_)) << context_.strMessage;
        context_.CloseFile();
        platform::ui::ScopedPrompts scoped(prompts_);
        return UpdateKeyFromFile(keyPath_, status_, context_, *record_, settings_);
    }

    std::vector<Bytes> Requests() const { return sim_->Requests(0); }
    Bytes Commands() const { return sim_->Commands(0); }
    // The requests with one command byte, in order.
    std::vector<Bytes> RequestsOf(uint8_t command) const
    {
        std::vector<Bytes> out;
        for (Bytes& request : Requests())
            if (request.at(1) == command)
                out.push_back(std::move(request));
        return out;
    }

    void ExpectNoPrompt() const { EXPECT_TRUE(prompts_.MessageBoxes().empty()); }

    TempFolder files_;
    std::unique_ptr<SimulatedKeys> sim_;
    keyclient::Lumo lumo_;
    keyclient::KeyPathBuffer keyPath_ = {};
    platform::ui::ScriptedPrompts prompts_;
    RecordingStatus status_;
    UpdateSettings settings_;
    UpdateFileContent content_;
    std::unique_ptr<UpdateRecord> record_ = std::make_unique<UpdateRecord>();
    UpdateContext context_{&lumo_};
};

// A file made for the key provisions it end to end: every step in order, and the key
// then holds the file's download key, BIN, ID and areas and is closed again.
TEST_F(ProvisioningTest, FileMadeForTheKeyProvisionsIt)
{
    Serve();
    MakeFileForKey(1000);
    const keysim::KeyState before = Key();

    ASSERT_TRUE(Update()) << context_.strMessage << " " << context_.nCode;
    EXPECT_EQ(context_.nCode, 0);
    EXPECT_EQ(context_.strMessage, "");
    ExpectNoPrompt();
    EXPECT_EQ(Commands(), Concat({{0xF2, 0x87}, CommandsAfterOpening(1000)}));
    EXPECT_EQ(status_.texts, (std::vector<std::string>{"正在打开加密锁...", "正在更新的下载密钥...",
                                                       "正在更新BIN文件...", "正在更新ID...", "正在更新旧储存器数据...",
                                                       "正在更新28K储存器数据...", "正在更新密钥数据..."}));

    const keysim::KeyState after = Key();
    EXPECT_FALSE(after.open) << "CloseKey closed the key";
    EXPECT_EQ(after.downloadKey, ToBytes(content_.newKeyData));
    EXPECT_EQ(after.client.downloadKeyExtra, content_.idData[0]);
    EXPECT_EQ(after.client.bin, content_.binData);
    EXPECT_TRUE(after.client.binEncrypted);
    EXPECT_EQ(after.client.areas[1], ToBytes(content_.idData));
    EXPECT_EQ(after.client.areas[0], Slice(content_.area0, 0, 512));
    EXPECT_EQ(after.client.areas[3], content_.area3);
    EXPECT_EQ(after.client.areas[2], content_.area2);
    EXPECT_EQ(after.chipId, before.chipId);
}

// The 0x94 request carries 17 bytes: newKeyData and the first byte of idData.
TEST_F(ProvisioningTest, DownloadKeyUpdateCarriesSeventeenBytes)
{
    Serve();
    MakeFileForKey(0x8000);
    ASSERT_TRUE(Update());
    const auto updates = RequestsOf(0x94);
    ASSERT_EQ(updates.size(), 1u);
    Bytes expected = Concat({ToBytes(content_.newKeyData), {content_.idData[0]}});
    EXPECT_EQ(Slice(updates[0], 2, 17), expected);
    EXPECT_EQ(Slice(updates[0], 19, updates[0].size() - 19), Bytes(updates[0].size() - 19, 0));
}

// Pages come from the record from the start of each field; the page at which the key
// ends area 2 carries the bytes that follow area 2 in the record (the BIN's first bytes).
TEST_F(ProvisioningTest, AreaPagesComeFromTheirFieldsInOrder)
{
    Serve();
    MakeFileForKey(300);
    ASSERT_TRUE(Update());
    const auto pages = RequestsOf(0x9D);
    ASSERT_EQ(pages.size(), 1u + 5 + 225 + 17);

    // The ID: area 1, offset 0, 16 bytes.
    EXPECT_EQ(Slice(pages[0], 2, 4), (Bytes{1, 0, 0, 16}));
    EXPECT_EQ(Slice(pages[0], 6, 16), ToBytes(content_.idData));
    EXPECT_EQ(Slice(pages[0], 22, 112), Bytes(112, 0));

    struct Area {
        uint8_t number;
        size_t firstPage, pages;
        const Bytes& field;
    };
    const Area areas[] = {{0, 1, 5, content_.area0}, {3, 6, 225, content_.area3}, {2, 231, 17, content_.area2}};
    for (const Area& area : areas) {
        for (size_t p = 0; p < area.pages; ++p) {
            SCOPED_TRACE("area " + std::to_string(area.number) + " page " + std::to_string(p));
            const Bytes& page = pages[area.firstPage + p];
            const size_t offset = p * 128;
            EXPECT_EQ(Slice(page, 2, 4), (Bytes{area.number, static_cast<uint8_t>(offset & 0xFF),
                                                static_cast<uint8_t>(offset >> 8), 128}));
            if (offset + 128 <= area.field.size()) {
                EXPECT_EQ(Slice(page, 6, 128), Slice(area.field, offset, 128));
            }
        }
    }
    // Area 2 ends at 2048: that page holds what follows area 2 in the record, the BIN.
    EXPECT_EQ(Slice(pages.back(), 6, 128), Slice(content_.binData, 0, 128));
}

// A key that refuses the file's code but takes the default one: no prompt, no reset.
TEST_F(ProvisioningTest, DefaultCodeOpensWhenTheFilesCodeDoesNot)
{
    Serve();
    MakeFileForKey(0x8000);
    content_.verfCodeText = "0000000000000000";
    settings_.DefaultVerfCode = keysim::ToHex(keysim::VerificationCode(Key()));

    ASSERT_TRUE(Update()) << context_.strMessage;
    ExpectNoPrompt();
    EXPECT_EQ(Commands(), Concat({{0xF2, 0x87, 0x87}, CommandsAfterOpening(0x8000)}));
    const auto opens = RequestsOf(0x87);
    EXPECT_EQ(Slice(opens[0], 2, 16), Bytes(16, 0));
    EXPECT_EQ(keysim::ToHex(Slice(opens[1], 2, 8)), settings_.DefaultVerfCode);
    EXPECT_EQ(Slice(opens[1], 10, 8), Bytes(8, 0));
}

// A file's code of 17 characters (no NUL) is refused before anything is sent; the
// default code is the first one the key sees.
TEST_F(ProvisioningTest, OverlongFileCodeIsSkippedWithoutSending)
{
    Serve();
    MakeFileForKey(0x8000);
    settings_.DefaultVerfCode = content_.verfCodeText;
    content_.verfCodeText += "0";
    ASSERT_TRUE(Update()) << context_.strMessage;
    EXPECT_EQ(Commands(), Concat({{0xF2, 0x87}, CommandsAfterOpening(0x8000)}));
    EXPECT_EQ(keysim::ToHex(Slice(RequestsOf(0x87)[0], 2, 8)), settings_.DefaultVerfCode);
}

// A key that neither code opens is initialised: the prompt (OK only, no icon) before
// anything else, reset, the initial download key over an empty old key, and the code
// the key returns opens it.
TEST_F(ProvisioningTest, KeyThatNeitherCodeOpensIsInitialised)
{
    Serve();
    MakeFileForKey(0x8000);
    content_.verfCodeText = "1111111111111111";
    prompts_.AnswerNextMessageBox(IDOK);
    Bytes commandsAtPrompt;
    prompts_.OnMessageBox([&](const platform::ui::RecordedMessageBox&) { commandsAtPrompt = Commands(); });

    ASSERT_TRUE(Update()) << context_.strMessage << " " << context_.nCode;

    const auto boxes = prompts_.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kInitPrompt);
    EXPECT_EQ(boxes[0].caption, "UpateLumoData");
    EXPECT_EQ(boxes[0].icon, platform::ui::PromptIcon::None);
    EXPECT_EQ(boxes[0].buttons, platform::ui::PromptButtons::Ok);
    EXPECT_EQ(commandsAtPrompt, (Bytes{0xF2, 0x87, 0x87}));
    EXPECT_EQ(Commands(), Concat({{0xF2, 0x87, 0x87, 0x20, 0x86, 0x87}, CommandsAfterOpening(0x8000)}));
    ASSERT_GE(status_.texts.size(), 2u);
    EXPECT_EQ(status_.texts[0], "正在打开加密锁...");
    EXPECT_EQ(status_.texts[1], "在进行初始化操作...");

    EXPECT_EQ(Slice(RequestsOf(0x20)[0], 0, 4), (Bytes{0x02, 0x20, 0x00, 0x00}));
    const Bytes setKey = RequestsOf(0x86)[0];
    EXPECT_EQ(Slice(setKey, 2, 16), Bytes(16, 0xFF)) << "an empty old key";
    EXPECT_EQ(Slice(setKey, 18, 16), Concat({{'9', '4', '7'}, Bytes(13, 0xFF)}));

    // The code the key answered to 0x86 is the one presented next.
    keysim::KeyState initialised = keysim::DefaultKeyState(0);
    initialised.downloadKey = Slice(setKey, 18, 16);
    EXPECT_EQ(Slice(RequestsOf(0x87)[2], 2, 8), ToBytes(keysim::VerificationCode(initialised)));
}

// The initial download key is a setting, sent in GBK.
TEST_F(ProvisioningTest, InitialDownloadKeyComesFromTheSettings)
{
    Serve();
    MakeFileForKey(0x8000);
    content_.verfCodeText = "1111111111111111";
    settings_.InitialDownloadKey = "新key";
    prompts_.AnswerNextMessageBox();
    ASSERT_TRUE(Update()) << context_.strMessage;
    EXPECT_EQ(Slice(RequestsOf(0x86)[0], 18, 16), Concat({{0xD0, 0xC2, 'k', 'e', 'y'}, Bytes(11, 0xFF)}));
}

// The BIN step: 0 bytes sends only the begin command, 0x7FFF bytes go in 248-byte
// blocks, 0x8000 skips the step and its status text.
TEST_F(ProvisioningTest, BinStepFollowsBinLength)
{
    for (const size_t bin : {size_t{0}, size_t{0x7FFF}, size_t{0x8000}}) {
        SCOPED_TRACE(bin);
        Serve();
        MakeFileForKey(bin);
        status_.texts.clear();
        ASSERT_TRUE(Update()) << context_.strMessage;
        const uint16_t binLength = content_.binLength;
        EXPECT_EQ(Commands(), Concat({{0xF2, 0x87}, CommandsAfterOpening(binLength)}));

        const bool carried = bin < 0x8000;
        const bool statusShown =
            std::find(status_.texts.begin(), status_.texts.end(), "正在更新BIN文件...") != status_.texts.end();
        EXPECT_EQ(statusShown, carried);
        if (carried) {
            const auto begins = RequestsOf(0x81);
            ASSERT_EQ(begins.size(), 1u);
            EXPECT_EQ(begins[0][2], 1) << "sent as an encrypted BIN";
            Bytes sent;
            for (const Bytes& block : RequestsOf(0x80)) {
                const size_t m = block[2];
                EXPECT_TRUE(m == 248 || sent.size() + m == bin) << "blocks of 248, the last one shorter";
                const Bytes data = Slice(block, 3, m);
                sent.insert(sent.end(), data.begin(), data.end());
            }
            EXPECT_EQ(sent, content_.binData);
            EXPECT_EQ(Key().client.bin, content_.binData);
        }
        sim_.reset();
    }
}

// A failing step: its message and code, CloseKey still sent, nothing after the failing request.
struct FailureCase {
    const char* name;
    bool initialise;       // the key opens only after initialisation
    std::string scenario;  // faults of device 0
    uint8_t failing;       // the command of the failing request
    size_t occurrence;     // which request with that command fails (1 = the first)
    int32_t code;
    std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& rule, int count) { return rule + " count " + std::to_string(count) + "\n"; }

class ProvisioningFailureTest : public ProvisioningTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProvisioningFailureTest, StopsAtTheFailingStepAndClosesTheKey)
{
    const FailureCase& c = GetParam();
    Serve(c.scenario);
    MakeFileForKey(600);
    if (c.initialise) {
        content_.verfCodeText = "1111111111111111";
        prompts_.AnswerNextMessageBox();
    }

    EXPECT_FALSE(Update());
    EXPECT_EQ(context_.nCode, c.code);
    EXPECT_EQ(context_.strMessage, c.message);

    // The successful run's commands up to the failing request, then CloseKey only.
    const Bytes opening = c.initialise ? Bytes{0xF2, 0x87, 0x87, 0x20, 0x86, 0x87} : Bytes{0xF2, 0x87};
    const Bytes all = Concat({opening, CommandsAfterOpening(600)});
    Bytes expected;
    size_t seen = 0;
    for (uint8_t command : all) {
        expected.push_back(command);
        if (command == c.failing && ++seen == c.occurrence)
            break;
    }
    ASSERT_EQ(seen, c.occurrence) << "the case names a request the run sends";
    expected.push_back(0x88);
    EXPECT_EQ(Commands(), expected);
    EXPECT_FALSE(Key().open) << "CloseKey reached the key";
}

const std::string kStatus = "0 status -300 command ";
const std::string kAreaZeroDone = Repeat("0 status 0 command 9D", 5) + Repeat("0 status -8050 command 9D", 1);
const std::string kAreaThreeDone = Repeat("0 status 0 command 9D", 224) + Repeat("0 status -8050 command 9D", 1);

INSTANTIATE_TEST_SUITE_P(
    EachStep, ProvisioningFailureTest,
    ::testing::Values(
        FailureCase{"ModelText", false, kStatus + "F2", 0xF2, 1, -300,
                    "2021年前发行的加密狗不再支持功能。\r\n要支持旧的加密狗，请重使用旧的5.0软件！"},
        FailureCase{"Reset", true, kStatus + "20", 0x20, 1, -20, "初始化要派发的锁时错误。"},
        FailureCase{"SetDownloadKey", true, kStatus + "86", 0x86, 1, -300, "设置下载密钥时错误。"},
        FailureCase{"OpenWithReturnedCode", true, Repeat(kStatus + "87", 3), 0x87, 3, -300,
                    "打开被授权的加密锁时失败。"},
        FailureCase{"ExportRandomKey", false, kStatus + "99", 0x99, 1, -300,
                    "从要授权的的加密锁中导出随机密钥时错误。"},
        FailureCase{"UpdateDownloadKey", false, kStatus + "94", 0x94, 1, -300, "更新要派发的锁的下载密钥时错误。"},
        FailureCase{"UpdateDownloadKeyNotSent", false, "0 set_feature error 31 command 94 delivered", 0x94, 1, -93,
                    "更新要派发的锁的下载密钥时错误。"},
        FailureCase{"BinBegin", false, kStatus + "81", 0x81, 1, -300, "下载加密BIN数据到要派发的锁时错误。"},
        FailureCase{"BinBlock", false, Repeat("0 status 0 command 80", 1) + kStatus + "80", 0x80, 2, -300,
                    "下载加密BIN数据到要派发的锁时错误。"},
        FailureCase{"Id", false, kStatus + "9D", 0x9D, 1, -300, "导入ID数据到用户锁时错误。"},
        FailureCase{"AreaZero", false, Repeat("0 status 0 command 9D", 2) + kStatus + "9D", 0x9D, 3, -300,
                    "导入512字节EPROM数据到用户锁时错误。"},
        FailureCase{"AreaThree", false, kAreaZeroDone + kStatus + "9D", 0x9D, 7, -300,
                    "导入28KEPROM数据到用户锁时错误。"},
        FailureCase{"AreaTwo", false,
                    kAreaZeroDone + kAreaThreeDone + Repeat("0 status 0 command 9D", 3) + kStatus + "9D", 0x9D,
                    1 + 5 + 225 + 4, -300, "导入EPROM数据到用户锁时错误。"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// Faults of the exchange itself: the step whose exchange failed ends the sequence with its
// message and the transport's code, never as a success. A send that timed out may never
// have reached the key; a request longer than the report is refused unsent; an empty answer
// is no status; an opening that failed on the wire is no refusal of the code (no prompt, no reset).
struct TransportFaultCase {
    const char* name;
    std::string scenario;
    int32_t code;
    std::string message;
    Bytes commands;  // the requests the key took
};

void PrintTo(const TransportFaultCase& c, std::ostream* os) { *os << c.name; }

class ProvisioningTransportFaultTest : public ProvisioningTest,
                                       public ::testing::WithParamInterface<TransportFaultCase> {};

TEST_P(ProvisioningTransportFaultTest, FailedExchangeEndsItsStep)
{
    const TransportFaultCase& c = GetParam();
    Serve(c.scenario);
    MakeFileForKey(600);
    const keysim::KeyState before = Key();

    EXPECT_FALSE(Update());
    EXPECT_EQ(context_.nCode, c.code);
    EXPECT_EQ(context_.strMessage, c.message);
    EXPECT_EQ(Commands(), c.commands);
    ExpectNoPrompt();
    const keysim::KeyState after = Key();
    if (std::find(c.commands.begin(), c.commands.end(), 0x94) == c.commands.end()) {
        EXPECT_EQ(after.downloadKey, before.downloadKey);
    }
    EXPECT_EQ(after.client.areas[1], before.client.areas[1]) << "the ID is never written";
    EXPECT_FALSE(after.open);
}

INSTANTIATE_TEST_SUITE_P(
    EachFault, ProvisioningTransportFaultTest,
    ::testing::Values(TransportFaultCase{"DownloadKeySendTimesOut",
                                         "0 set_feature error 121 command 94",
                                         -93,
                                         "更新要派发的锁的下载密钥时错误。",
                                         {0xF2, 0x87, 0x99, 0x88}},
                      TransportFaultCase{"BinBlockSendTimesOut",
                                         "0 set_feature error 121 command 80",
                                         -93,
                                         "下载加密BIN数据到要派发的锁时错误。",
                                         {0xF2, 0x87, 0x99, 0x94, 0x81, 0x88}},
                      TransportFaultCase{"IdSendTimesOut",
                                         "0 set_feature error 121 command 9D",
                                         -93,
                                         "导入ID数据到用户锁时错误。",
                                         {0xF2, 0x87, 0x99, 0x94, 0x81, 0x80, 0x80, 0x80, 0x88}},
                      TransportFaultCase{"ReportTooShortForTheBinBlock",
                                         "0 report_length 64",
                                         -93,
                                         "下载加密BIN数据到要派发的锁时错误。",
                                         {0xF2, 0x87, 0x99, 0x94, 0x81, 0x88}},
                      TransportFaultCase{
                          "EmptyAnswer",
                          "0 short 0",
                          -94,
                          "2021年前发行的加密狗不再支持功能。\r\n要支持旧的加密狗，请重使用旧的5.0软件！",
                          {0xF2, 0x88}},
                      TransportFaultCase{"OpeningFailsOnTheWire",
                                         "0 get_feature error 31 command 87 count 2",
                                         -94,
                                         "打开被授权的加密锁时失败。",
                                         {0xF2, 0x87, 0x88}}),
    [](const ::testing::TestParamInfo<TransportFaultCase>& param) { return std::string(param.param.name); });

// A failure in area 0 leaves the ID written and areas 3 and 2 untouched.
TEST_F(ProvisioningTest, FailureInAreaZeroLeavesLaterAreasUntouched)
{
    Serve(Repeat("0 status 0 command 9D", 2) + kStatus + "9D");
    MakeFileForKey(0x8000);
    const keysim::KeyState before = Key();
    EXPECT_FALSE(Update());
    const keysim::KeyState after = Key();
    EXPECT_EQ(after.client.areas[1], ToBytes(content_.idData));
    EXPECT_EQ(Slice(after.client.areas[0], 0, 128), Slice(content_.area0, 0, 128));
    EXPECT_EQ(after.client.areas[3], before.client.areas[3]);
    EXPECT_EQ(after.client.areas[2], before.client.areas[2]);
}

// A CloseKey that fails after every step succeeded does not change the result.
TEST_F(ProvisioningTest, FailingCloseKeyKeepsTheResult)
{
    Serve(kStatus + "88");
    MakeFileForKey(0x8000);
    EXPECT_TRUE(Update());
    EXPECT_EQ(context_.nCode, 0);
    EXPECT_EQ(context_.strMessage, "");
    EXPECT_EQ(Commands().back(), 0x88);
}

// A key that keeps taking pages: the write stops at the end of the record, never
// sending a page from beyond it, and the area's step fails.
TEST_F(ProvisioningTest, NoPageIsTakenFromBeyondTheRecord)
{
    keysim::KeyState key = keysim::DefaultKeyState(0);
    key.client.areas[2] = Bytes(65536, 0);
    Serve("", key);
    MakeFileForKey(0x8000);
    EXPECT_FALSE(Update());
    EXPECT_EQ(context_.nCode, keyclient::kAreaDataExhausted);
    EXPECT_EQ(context_.strMessage, "导入EPROM数据到用户锁时错误。");

    const size_t tail = sizeof(UpdateRecord) - offsetof(UpdateRecord, area2);
    const auto pages = RequestsOf(0x9D);
    const Bytes& last = pages.back();
    const size_t lastOffset = last[3] | last[4] << 8;
    EXPECT_EQ(last[2], 2);
    EXPECT_LE(lastOffset + last[5], tail) << "the last page lies inside the record";
    EXPECT_EQ(Commands().back(), 0x88);
}

// Without a client the sequence refuses to run and sends nothing.
TEST_F(ProvisioningTest, ContextWithoutClientIsRefused)
{
    Serve();
    UpdateContext noClient;
    std::memset(record_.get(), 0, sizeof(UpdateRecord));
    EXPECT_THROW(UpdateKeyFromFile(keyPath_, status_, noClient, *record_, settings_), std::invalid_argument);
    EXPECT_TRUE(Requests().empty());
}

// A key that answers garbage, short or not at all: the update is never reported done
// with an answer missing, its failing step leaves a message and a code, CloseKey is
// still attempted while the key is there, and nothing goes out cut to fit the report.
TEST_F(ProvisioningTest, HostileKeyNeverEndsInSuccess)
{
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        SCOPED_TRACE(fault);
        Serve(fault);
        MakeFileForKey(600);
        prompts_.Clear();
        EXPECT_FALSE(Update());
        EXPECT_NE(context_.nCode, 0);
        EXPECT_FALSE(context_.strMessage.empty());
        if (std::string(fault).find("unplug_after") == std::string::npos) {
            // The close went out last, or was the last request the key refused.
            const Bytes commands = Commands();
            const auto faults = sim_->Trace("fault", 0);
            const bool closeSent = !commands.empty() && commands.back() == 0x88;
            const bool closeRefused =
                !faults.empty() && faults.back().report.size() > 1 && faults.back().report[1] == 0x88;
            // (A report over 512 bytes is refused before anything goes out.)
            const bool nothingWent = commands.empty() && faults.empty();
            EXPECT_TRUE(closeSent || closeRefused || nothingWent) << "CloseKey is attempted on every path";
        }
        EXPECT_TRUE(sim_->EveryOpenClosed());
    }
    for (const keysim::testing::GarbageFault& fault : keysim::testing::kGarbageFaults) {
        SCOPED_TRACE(fault.scenario);
        Serve(fault.scenario);
        MakeFileForKey(600);
        prompts_.Clear();
        context_.nCode = 0;
        const bool done = Update();
        EXPECT_EQ(done, context_.nCode == 0);
        EXPECT_LE(sim_->LongestRequest(), fault.reportLength);
        EXPECT_TRUE(sim_->EveryOpenClosed());
    }
}

// The key pulled out at the request and at the answer of the first and the last
// command of every step: the update fails with that step's message and a transport
// code, the ID is not written before its step, and every open has its close. Pulled
// out at the final CloseKey, whose result the update does not need, it is done.
TEST_F(ProvisioningTest, UnpluggedAtEveryStepFailsWithThatStepsMessage)
{
    struct Step {
        size_t commands;
        std::string message;
    };
    const size_t binCommands = 1 + (600 + 247) / 248;
    const std::vector<Step> steps = {
        {1, "2021年前发行的加密狗不再支持功能。\r\n要支持旧的加密狗，请重使用旧的5.0软件！"},
        {1, "打开被授权的加密锁时失败。"},
        {1, "从要授权的的加密锁中导出随机密钥时错误。"},
        {1, "更新要派发的锁的下载密钥时错误。"},
        {binCommands, "下载加密BIN数据到要派发的锁时错误。"},
        {1, "导入ID数据到用户锁时错误。"},
        {512 / 128 + 1, "导入512字节EPROM数据到用户锁时错误。"},
        {28672 / 128 + 1, "导入28KEPROM数据到用户锁时错误。"},
        {2048 / 128 + 1, "导入EPROM数据到用户锁时错误。"},
        {1, ""},  // CloseKey
    };
    size_t first = 0;
    for (size_t s = 0; s < steps.size(); ++s) {
        const size_t last = first + steps[s].commands - 1;
        for (size_t command : std::set<size_t>{first, last}) {
            for (size_t after : {2 * command, 2 * command + 1}) {  // its request, its answer
                SCOPED_TRACE("step " + std::to_string(s) + ", unplug_after " + std::to_string(after));
                Serve("0 unplug_after " + std::to_string(after) + "\n");
                MakeFileForKey(600);
                const keysim::KeyState before = Key();
                context_.nCode = 0;
                context_.strMessage.clear();
                const bool done = Update();
                EXPECT_EQ(context_.strMessage, steps[s].message);
                if (steps[s].message.empty()) {
                    EXPECT_TRUE(done);
                } else {
                    EXPECT_FALSE(done);
                    EXPECT_TRUE(context_.nCode == -92 || context_.nCode == -93 || context_.nCode == -94)
                        << context_.nCode;
                }
                if (s < 5 || (s == 5 && after == 2 * command)) {
                    EXPECT_EQ(Key().client.areas[1], before.client.areas[1]) << "the ID is not written yet";
                }
                EXPECT_TRUE(sim_->EveryOpenClosed());
                EXPECT_LE(Commands().size(), command + 1) << "nothing reaches the key once it is out";
                sim_.reset();
            }
        }
        first = last + 1;
    }
}

}  // namespace
}  // namespace update::test
