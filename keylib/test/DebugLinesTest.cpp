// Why a key was not found or a report failed, as LUMO_DEBUG makes the platform layer and
// both libraries say it against the simulated key's faults: each line names the device
// socket and what happened, none shows a report's bytes, and without LUMO_DEBUG
// standard error stays empty.
#include "DebugOutput.h"

#include <keysim/testing/SimulatedKeys.h>

#include <ChildStderr.h>

#include <keyclient/Lumo.h>
#include <keylib/KeyAccess.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using keysim::testing::SimulatedKeys;
using platform::testing::StderrOfChild;

// The key's chip ID, which no debug line may show.
constexpr const char* kChipIdText = "F0EFEEEDECEBEAE9E8E7E6E5E4E3E2E1";

void LibraryReadsTheChipId()
{
    std::string path;
    if (keylib::FindPort(0, path) != keylib::result::Success)
        return;
    std::string chip;
    keylib::GetChipID(chip, path);
}

void LibrarySeeksASecondKey()
{
    std::string path;
    keylib::FindPort(1, path);
}

void ClientSeeksASecondKey()
{
    keyclient::Lumo client;
    keyclient::KeyPathBuffer path{};
    client.FindPort(1, path);
}

struct Case {
    const char* name;
    std::string scenario;  // the simulator's faults
    std::function<void()> step;
    std::string said;  // the line LUMO_DEBUG=1 gives for the device, after "lumo: <socket>: "
    int device;        // whose socket the line names
};

const Case kCases[] = {
    {"OpenRefused", "hid-0 held\n", LibraryReadsTheChipId,
     "open refused by the simulator: error 32 (ERROR_SHARING_VIOLATION)", 0},
    {"SendFails", "hid-0 set_feature error 31\n", LibraryReadsTheChipId,
     "set feature refused by the simulator: error 31 (ERROR_GEN_FAILURE)", 0},
    {"UnpluggedAfterOneExchange", "hid-0 unplug_after 1\n", LibraryReadsTheChipId,
     "get feature refused by the simulator: error 1167 (ERROR_DEVICE_NOT_CONNECTED)", 0},
    {"LibraryPassesOverAnotherDevice", "", LibrarySeeksASecondKey,
     "passed over: vendor 046d product c52b is not a key's", 1},
    {"ClientPassesOverAnotherDevice", "", ClientSeeksASecondKey, "passed over: vendor 046d product c52b is not a key's",
     1},
};

class DebugLines : public ::testing::TestWithParam<Case> {};

TEST_P(DebugLines, SayWhyWithoutTheBytesOnlyWhenAskedFor)
{
    SimulatedKeys sim(
        1,
        [](keysim::ServerConfig& config) {
            for (uint8_t i = 0; i < 16; ++i)
                config.keys[0].chipId[i] = static_cast<uint8_t>(0xF0 - i);
            config.devices.push_back(keysim::testing::OtherDevice(0x046D, 0xC52B));
        },
        GetParam().scenario);

    const std::string said = StderrOfChild("1", GetParam().step);
    const std::vector<std::string> lines = Lines(said);
    const std::string expected = "lumo: " + sim.DevicePath(GetParam().device) + ": " + GetParam().said;
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << said;
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("lumo: ", 0), 0u) << line;
    EXPECT_EQ(said.find(kChipIdText), std::string::npos);
    EXPECT_EQ(said.find("F0 EF"), std::string::npos);

    EXPECT_EQ(StderrOfChild(nullptr, GetParam().step), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, DebugLines, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// lumo-devices --verbose says the same lines for every device it walks, without LUMO_DEBUG.
TEST(DebugLines, LumoDevicesVerboseSaysWhyADeviceIsNoKey)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) {
        config.devices.push_back(keysim::testing::OtherDevice(0x046D, 0xC52B));
    });
    const std::string said = StderrOfChild(nullptr, LumoDevicesWith("--verbose"));
    const std::vector<std::string> lines = Lines(said);
    const std::string expected =
        "lumo: " + sim.DevicePath(1) + ": passed over: vendor 046d product c52b is not a key's";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << said;
    EXPECT_EQ(StderrOfChild(nullptr, LumoDevicesWith("--help")), "");
}

}  // namespace
