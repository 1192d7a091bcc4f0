// Building client objects: the two system libraries, the load-failure message
// boxes, and what operations do when the entry points are not bound.
#include "PathBuffer.h"

#include <keyclient/Lumo.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ansi.h>
#include <platform/settings.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace keyclient {
namespace {

using keysim::testing::SimulatedKeys;
using keysim::testing::TempFolder;
using test::Path;

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned type;
};

// Records the message boxes shown while it lives, and points the system folder
// elsewhere when asked; both are put back at the end.
class BindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof system);
        systemFolder = system;
        before = platform::SetMessageBoxHandler([this](const char* text, const char* caption, unsigned type) {
            boxes.push_back({text, caption, type});
            return IDOK;
        });
    }
    void TearDown() override
    {
        platform::SetSystemDirectoryOverride("");
        platform::SetMessageBoxHandler(before);
    }

    // A system folder holding only the given libraries: name -> library in the real folder.
    void UseSystemFolder(const std::vector<std::pair<std::string, std::string>>& libraries)
    {
        for (const auto& [name, target] : libraries)
            std::filesystem::create_symlink(std::filesystem::path(systemFolder) / target,
                                            std::filesystem::path(folder.Path()) / name);
        platform::SetSystemDirectoryOverride(folder.Path());
    }

    // Every kind of operation gives -92 and nothing reaches the key.
    void ExpectUnboundOperations(Lumo& lumo, SimulatedKeys& sim)
    {
        Path path("stale");
        EXPECT_EQ(lumo.FindPort(0, path), kNoKey);
        EXPECT_STREQ(path.buffer, "");
        int count = 7;
        EXPECT_FALSE(lumo.FindDevice(path, 0, count));
        ChipIdText chip;
        EXPECT_EQ(lumo.GetChipID(chip, Path()), kNoKey);
        EXPECT_EQ(std::string(chip), std::string(32, '0'));
        const Path key(sim.DevicePath(0));
        EXPECT_EQ(lumo.OpenKey("0011223344556677", key), kNoKey);
        EXPECT_EQ(lumo.CloseKey(key), kNoKey);
        int16_t version = 3;
        EXPECT_EQ(lumo.GetFuncVer(version, key), kNoKey);
        EXPECT_EQ(version, 3);
        const std::vector<uint8_t> data(512, 1);
        EXPECT_EQ(lumo.DownLoadData(true, data.data(), 300, key), kNoKey);
        EXPECT_EQ(lumo.WriteArea(0, data.data(), data.size(), key), kNoKey);
        EXPECT_EQ(lumo.ReSet(key), kNoKey);
        EXPECT_EQ(lumo.FindLumo(0, "0011223344556677", path), kNoKey);
        EXPECT_TRUE(sim.Trace("open").empty());
        EXPECT_TRUE(sim.Trace("set_feature").empty());
    }

    std::string systemFolder;
    TempFolder folder;
    std::vector<ShownBox> boxes;
    platform::MessageBoxHandler before;
};

TEST_F(BindingTest, BothLibrariesBindAndNoBoxIsShown)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    Path path;
    EXPECT_EQ(lumo.FindPort(0, path), kOk);
    EXPECT_EQ(std::string(path.buffer), sim.DevicePath(0));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BindingTest, EmptySystemFolderShowsTheSetupApiBoxAndOperationsSendNothing)
{
    SimulatedKeys sim(1);
    UseSystemFolder({});
    Lumo lumo;
    ASSERT_EQ(boxes.size(), 1u);  // hid.dll is not tried after SetupApi.dll failed
    EXPECT_EQ(boxes[0].text, platform::ansi::ToAnsi("错误"));
    EXPECT_EQ(boxes[0].caption, platform::ansi::ToAnsi("加载SetupApi动态库时错误。"));
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);
    ExpectUnboundOperations(lumo, sim);
}

TEST_F(BindingTest, MissingHidShowsTheHidBox)
{
    SimulatedKeys sim(1);
    UseSystemFolder({{"libsetupapi.so", "libsetupapi.so"}});
    Lumo lumo;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, platform::ansi::ToAnsi("错误?"));
    EXPECT_EQ(boxes[0].caption, platform::ansi::ToAnsi("加载hid动态库时错误。"));
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);
    ExpectUnboundOperations(lumo, sim);
}

TEST_F(BindingTest, EntryPointNotFoundIsNotReportedButNothingIsSent)
{
    SimulatedKeys sim(1);
    // hid.dll resolves to a library without the HID entry points.
    UseSystemFolder({{"libsetupapi.so", "libsetupapi.so"}, {"libhid.so", "libsetupapi.so"}});
    Lumo lumo;
    EXPECT_TRUE(boxes.empty());
    ExpectUnboundOperations(lumo, sim);
}

TEST_F(BindingTest, ObjectBuiltAfterTheFirstWasDestroyedBindsAgain)
{
    SimulatedKeys sim(1);
    const Path key(sim.DevicePath(0));
    ChipIdText chip;
    {
        Lumo first;
        EXPECT_EQ(first.GetChipID(chip, key), kOk);
    }
    {
        // The table of the destroyed object is gone: a failed binding leaves nothing to call.
        UseSystemFolder({});
        Lumo failed;
        EXPECT_EQ(failed.GetChipID(chip, key), kNoKey);
        platform::SetSystemDirectoryOverride("");
    }
    Lumo second;
    EXPECT_EQ(second.GetChipID(chip, key), kOk);
    EXPECT_EQ(sim.Commands(0), (std::vector<uint8_t>{0x53, 0x53}));
}

TEST_F(BindingTest, TwoLiveObjectsShareTheBindingUntilTheLastGoes)
{
    SimulatedKeys sim(1);
    const Path key(sim.DevicePath(0));
    ChipIdText chip;
    Lumo global;
    {
        Lumo perUpdate;
        EXPECT_EQ(perUpdate.GetChipID(chip, key), kOk);
    }
    EXPECT_EQ(global.GetChipID(chip, key), kOk);
    EXPECT_EQ(sim.Commands(0), (std::vector<uint8_t>{0x53, 0x53}));
}

}  // namespace
}  // namespace keyclient
