// Pressing "更新": the search for the one key that accepts the code, the checks of
// the inputs, the download into that key, and the message of every way out, with the
// bytes the keys received.
#include "DialogFixture.h"

#include <functional>

namespace binupdate::dialog::test {
namespace {

const std::string kSeveralKeys = "系统中存在多把加密锁，请只插入要更新的锁再进行操作。";
const std::string kNoKey = "请插入对应的加密锁后，再进行操作。";
const std::string kUpdated = "更新BIN文件成功。";

constexpr uint8_t kOpen = 0x87, kClose = 0x88, kModel = 0xF2, kStart = 0x81, kBlock = 0x80, kFuncVer = 0x8C,
                  kBinLength = 0x97;
// Both searches (for a second key, then the first) open and close a key that accepts the code.
const Bytes kSearches = {kOpen, kClose, kOpen, kClose};

Bytes Then(Bytes first, const Bytes& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

void SameChipIdAsKey0(keysim::ServerConfig& config) { config.keys[1].chipId = config.keys[0].chipId; }
// The key answers every open as accepted, whatever the code.
const char* const kAcceptsAnyCode = "0 status 0 count * command 87";

struct RefusalCase {
    const char* name;
    int keys;
    keysim::testing::Adjust adjust;
    std::string scenario;
    std::function<std::string(BinUpdateDialogTest&)> code;
    std::string bin;  // "": a BIN file that is there
    std::string message;
    std::vector<Bytes> commands;  // what each key received
};

TEST_F(BinUpdateDialogTest, AnUpdateThatCannotGoOnShowsItsMessageAndOpensNoKeyForIt)
{
    const RefusalCase cases[] = {
        {"no key", 0, {}, "", [](BinUpdateDialogTest&) { return "0123456789ABCDEF"; }, "", kNoKey, {}},
        {"two keys accept the code",
         2,
         SameChipIdAsKey0,
         "",
         [](BinUpdateDialogTest& t) { return t.CodeOf(0); },
         "",
         kSeveralKeys,
         {{kOpen, kClose}, {kOpen, kClose}}},
        // OpenKey refuses a 17-character code on every key before sending it; each
        // search still closes every key it tried.
        {"code of 17 characters",
         2,
         {},
         "",
         [](BinUpdateDialogTest& t) { return t.CodeOf(0) + "0"; },
         "",
         kNoKey,
         {{kClose, kClose}, {kClose, kClose}}},
        // An empty code is tried on every key, in both searches.
        {"empty code", 2, {}, "", [](BinUpdateDialogTest&) { return ""; }, "", kNoKey, {kSearches, kSearches}},
        {"empty code a key accepts",
         1,
         {},
         kAcceptsAnyCode,
         [](BinUpdateDialogTest&) { return ""; },
         "",
         "请输入检验码。",
         {kSearches}},
        {"code of 5 characters a key accepts",
         1,
         {},
         kAcceptsAnyCode,
         [](BinUpdateDialogTest&) { return "12345"; },
         "",
         "请输入合法的检验码，检验码的长度为16个字符。",
         {kSearches}},
        {"BIN path of one character",
         1,
         {},
         "",
         [](BinUpdateDialogTest& t) { return t.CodeOf(0); },
         "a",
         "请选择要更新的BIN文件。",
         {kSearches}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.Clear();
        Serve(c.keys, c.adjust, c.scenario);
        const std::string bin = c.bin.empty() ? WriteBin(100) : c.bin;
        Update(c.code(*this), bin);
        EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{c.message});
        ASSERT_EQ(prompts_.MessageBoxes().size(), 1u);
        EXPECT_EQ(prompts_.MessageBoxes()[0].icon, PromptIcon::Error);
        for (int key = 0; key < c.keys; ++key) {
            EXPECT_EQ(Commands(key), c.commands[static_cast<size_t>(key)]) << "key " << key;
            EXPECT_FALSE(Key(key).open) << "key " << key;
            EXPECT_TRUE(Key(key).client.bin.empty()) << "key " << key;
        }
    }
}

TEST_F(BinUpdateDialogTest, AnEmptyCodeGoesToTheKeysAsZeroBytes)
{
    Serve(1);
    Update("", WriteBin(100));
    const std::vector<Bytes> requests = sim_->Requests(0);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(keysim::testing::Slice(requests[0], 1, 17), Then({kOpen}, keysim::testing::Fill(16, 0)));
}

TEST_F(BinUpdateDialogTest, TheOneKeyThatAcceptsTheCodeGetsTheBinAndItsLength)
{
    Serve(2, [](keysim::ServerConfig& config) { config.keys[1].functionNumber = 255; });
    const std::string path = WriteBin(1000);
    const std::string code = CodeOf(1);
    Update(code, path);
    ASSERT_EQ(prompts_.MessageTexts(), std::vector<std::string>{kUpdated});
    EXPECT_EQ(prompts_.MessageBoxes()[0].icon, PromptIcon::Information);
    EXPECT_EQ(shownCode_, code) << "both edits keep their texts";
    EXPECT_EQ(shownBin_, path);

    const keysim::KeyState key = Key(1);
    EXPECT_EQ(key.client.bin, bin_);
    EXPECT_TRUE(key.client.binEncrypted);
    EXPECT_EQ(key.client.binLength, 1000u);
    EXPECT_FALSE(key.open);
    EXPECT_TRUE(Key(0).client.bin.empty());
    EXPECT_EQ(Commands(0), kSearches) << "the key that refuses the code is only tried";

    // 1000 bytes: blocks of 248, 248, 248, 248 and 8; then the length, low byte first.
    EXPECT_EQ(Commands(1), Then({kOpen, kClose, kOpen, kClose, kOpen, kModel, kStart},
                                {kBlock, kBlock, kBlock, kBlock, kBlock, kFuncVer, kBinLength, kClose}));
    const std::vector<Bytes> requests = sim_->Requests(1);
    EXPECT_EQ(keysim::testing::Slice(requests[requests.size() - 2], 1, 4), keysim::testing::Bytes("97 E8 03 00"));
    EXPECT_EQ(keysim::testing::Slice(requests[4], 2, 8), *keysim::ParseHex(code)) << "the key is opened with the code";
}

struct FailureCase {
    const char* name;
    const char* model;
    std::string scenario;
    std::function<std::string(BinUpdateDialogTest&)> bin;
    std::string message;
    Bytes afterSearches;  // what the key received after the two searches
    bool closedAfter;
};

TEST_F(BinUpdateDialogTest, OnTheFoundKeyTheOpenAndTheDownloadReportTheirCodesAndAnOpenedKeyIsClosed)
{
    const FailureCase cases[] = {
        {"BIN too large for the model",
         "Lumo-2K",
         "",
         [](BinUpdateDialogTest& t) { return t.WriteBin(2049); },
         "下载BIN文件时错误。,错误码是：-8002",
         {kOpen, kModel, kClose},
         true},
        {"BIN as large as the model allows", "Lumo-2K", "", [](BinUpdateDialogTest& t) { return t.WriteBin(2048); },
         kUpdated, Then({kOpen, kModel, kStart}, Then(Bytes(9, kBlock), {kFuncVer, kClose})), true},
        {"BIN file missing",
         "Lumo-32K",
         "",
         [](BinUpdateDialogTest& t) { return t.files_.File("missing.bin"); },
         "下载BIN文件时错误。,错误码是：-8017",
         {kOpen, kClose},
         true},
        // The refused block never reaches the key.
        {"a block cannot be sent",
         "Lumo-32K",
         "0 set_feature error 31 count 1 command 80",
         [](BinUpdateDialogTest& t) { return t.WriteBin(600); },
         "下载BIN文件时错误。,错误码是：-93",
         {kOpen, kModel, kStart, kClose},
         true},
        // The searches' opens pass; the third open answers a status of the key's own.
        {"open answers a positive status",
         "Lumo-32K",
         "0 status 0 count 2 command 87\n0 status 5 command 87",
         [](BinUpdateDialogTest& t) { return t.WriteBin(100); },
         "打开加密锁时错误。",
         {kOpen},
         false},
        {"open answers a negative status",
         "Lumo-32K",
         "0 status 0 count 2 command 87\n0 status -7 command 87",
         [](BinUpdateDialogTest& t) { return t.WriteBin(100); },
         "打开加密锁时错误。,错误码是：-7",
         {kOpen},
         false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.Clear();
        const std::string model = c.model;
        Serve(
            1, [&](keysim::ServerConfig& config) { config.keys[0].modelText = model; }, c.scenario);
        const std::string bin = c.bin(*this);
        Update(CodeOf(0), bin);
        EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Commands(0), Then(kSearches, c.afterSearches));
        if (c.closedAfter) {
            EXPECT_FALSE(Key(0).open);
        }
    }
}

}  // namespace
}  // namespace binupdate::dialog::test
