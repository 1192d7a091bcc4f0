// The search for the key an update file was made for: the order in which keys are
// visited, the case-insensitive match, a key whose chip ID cannot be read, and the
// texts of the outcome.
#include <update/KeySearch.h>

#include <keysim/model/Hex.h>
#include <keysim/server/ScopedSimulator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace update {
namespace {

TEST(SameTextNoCase, FoldsAsciiLettersOnly)
{
    struct Case {
        std::string left, right;
        bool same;
    };
    const Case cases[] = {
        {"B23CAC42EB73B0C1", "b23cac42eb73b0c1", true},
        {"ABCDEF", "abcdeF", true},
        {"", "", true},
        {"ABC", "ABCD", false},
        {"ABCD", "ABC", false},
        {"@[", "`{", false},              // neighbours of the letters are not folded
        {"\xB0\x41", "\xB0\x41", true},   // one GBK character
        {"\xB0\x41", "\xB0\x61", false},  // its trail byte is never folded
        {"x\xB0\x41y", "X\xB0\x41Y", true},
        {"A\xB0", "a\xB0", true},  // a lead byte at the end stands alone
        {"\xB0\x41", "\xB1\x41", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameTextNoCase(c.left, c.right), c.same) << c.left << " / " << c.right;
}

TEST(KeyNotFoundMessage, NamesTheFilesChipIdBetweenQuotes)
{
    EXPECT_EQ(KeyNotFoundMessage("00112233445566778899AABBCCDDEEFF"),
              "未找到芯片ID为“00112233445566778899AABBCCDDEEFF”的加密锁，请插入对应的授权锁后再进行操作。");
    // The file's text is ANSI: it is shown as the characters it stands for.
    EXPECT_EQ(KeyNotFoundMessage("\xBC\xD3\xC3\xDC"), "未找到芯片ID为“加密”的加密锁，请插入对应的授权锁后再进行操作。");
}

class KeySearchTest : public ::testing::Test {
protected:
    void Serve(int keys, const std::string& scenario = "")
    {
        keysim::ServerConfig config = keysim::MakeKeysConfig("", keys);
        config.scenario = keysim::ParseScenario(scenario);
        sim_ = std::make_unique<keysim::ScopedSimulator>(std::move(config));
    }
    std::string ChipIdOf(int key) const { return keysim::ToHex(sim_->Server().KeyStateSnapshot(key).chipId); }
    // The devices that received a chip-ID request, in order.
    std::vector<int> ChipIdReads() const
    {
        std::vector<int> devices;
        for (const keysim::TraceEvent& event : keysim::Filter(sim_->Trace(), "set_feature"))
            if (event.report.at(1) == 0x53)
                devices.push_back(event.device);
        return devices;
    }
    std::string Path() const { return std::string(keyPath_, ::strnlen(keyPath_, sizeof keyPath_)); }

    keyclient::Lumo lumo_;
    keyclient::KeyPathBuffer keyPath_ = {};
    std::unique_ptr<keysim::ScopedSimulator> sim_;
};

TEST_F(KeySearchTest, VisitsKeysInOrderUntilTheChipIdMatchesInAnyCase)
{
    Serve(3);
    std::string wanted = ChipIdOf(1);
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    ASSERT_NE(wanted, ChipIdOf(1));
    EXPECT_TRUE(FindKeyByChipId(lumo_, wanted, keyPath_));
    EXPECT_EQ(Path(), sim_->Server().DevicePath(1));
    EXPECT_EQ(ChipIdReads(), (std::vector<int>{0, 1}));  // key 2 is not asked
}

TEST_F(KeySearchTest, NoMatchingKeyReadsEveryKeyOnceAndLeavesNoPath)
{
    Serve(2);
    std::memcpy(keyPath_, "stale", 6);
    for (const std::string& wanted :
         {std::string("00112233445566778899AABBCCDDEEFF"), ChipIdOf(0) + "0", std::string()}) {
        SCOPED_TRACE(wanted);
        EXPECT_FALSE(FindKeyByChipId(lumo_, wanted, keyPath_));
        EXPECT_EQ(Path(), "");
    }
    EXPECT_EQ(ChipIdReads(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(KeySearchTest, NoKeyAttachedFindsNothing)
{
    Serve(0);
    EXPECT_FALSE(FindKeyByChipId(lumo_, "00112233445566778899AABBCCDDEEFF", keyPath_));
    EXPECT_TRUE(keysim::Filter(sim_->Trace(), "set_feature").empty());
}

TEST_F(KeySearchTest, AKeyWhoseChipIdCannotBeReadIsPassedOver)
{
    Serve(3, "1 no_marker count *");
    EXPECT_TRUE(FindKeyByChipId(lumo_, ChipIdOf(2), keyPath_));
    EXPECT_EQ(Path(), sim_->Server().DevicePath(2));
    // The unreadable key itself is never taken, not even with the zeros of a failed read.
    EXPECT_FALSE(FindKeyByChipId(lumo_, ChipIdOf(1), keyPath_));
    EXPECT_FALSE(FindKeyByChipId(lumo_, std::string(32, '0'), keyPath_));
}

}  // namespace
}  // namespace update
