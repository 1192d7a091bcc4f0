// Finding keys among the HID devices, opening them by path, and what went over the wire.
#include <keysim/testing/SimulatedKeys.h>

#include "core/KeyPath.h"
#include <keylib/KeyAccess.h>
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <string>

namespace keylib {
namespace {

using keysim::testing::OtherDevice;
using keysim::testing::SimulatedKeys;

// Thirty-two '0' characters: what GetChipID leaves in its output when no key can be opened, unlike
// the version outputs, which are left untouched.
const std::string kZeroChipId(32, '0');

// Reads the chip ID through GetChipID. A failed call is recorded as a non-fatal failure and
// whatever the output then holds is returned. Each call costs the key one request, which the
// request counts below rely on.
std::string ChipIdOf(const std::string& path)
{
    std::string chip;
    EXPECT_EQ(GetChipID(chip, path), result::Success);
    return chip;
}

struct IdPairCase {
    const char* name;
    uint16_t vendor;
    uint16_t product;
    bool isKey;
};

class AcceptedIds : public testing::TestWithParam<IdPairCase> {};

// Each case gives the single simulated device one vendor and product pair. FindPort(0) then either
// finds it or reports NoKey, and DevicePathOf shows the device path or nothing.
TEST_P(AcceptedIds, OnlyTheThreePairsAreKeys)
{
    const IdPairCase c = GetParam();
    SimulatedKeys sim(1, [&](keysim::ServerConfig& config) {
        config.devices[0].vendorId = c.vendor;
        config.devices[0].productId = c.product;
    });
    std::string path;
    EXPECT_EQ(FindPort(0, path), c.isKey ? result::Success : result::NoKey);
    EXPECT_EQ(std::string(DevicePathOf(path)), c.isKey ? sim.DevicePath(0) : "");
}

// There are three accepted pairs and three refused ones, including an accepted vendor with the
// wrong product and a swapped pair. Each instantiation is named by the case's name field.
INSTANTIATE_TEST_SUITE_P(Pairs, AcceptedIds,
                         testing::Values(IdPairCase{"Key3689_8762", 0x3689, 0x8762, true},
                                         IdPairCase{"Key3689_2020", 0x3689, 0x2020, true},
                                         IdPairCase{"Key2020_2020", 0x2020, 0x2020, true},
                                         IdPairCase{"NotKey2020_8762", 0x2020, 0x8762, false},
                                         IdPairCase{"NotKey3689_0001", 0x3689, 0x0001, false},
                                         IdPairCase{"NotKeySwapped8762_3689", 0x8762, 0x3689, false}),
                         [](const testing::TestParamInfo<IdPairCase>& param) { return std::string(param.param.name); });

TEST(FindPort, NoKeyAmongOtherDevices)
{
    SimulatedKeys sim(0, [](keysim::ServerConfig& config) {
        config.devices.push_back(OtherDevice(0x2020, 0x8762));
        config.devices.push_back(OtherDevice(0x046D, 0xC52B));
    });
    // The "stale" text shows that FindPort rewrites the path even when it finds nothing, leaving a
    // full-length key path that names no key.
    std::string path = "stale";
    EXPECT_EQ(FindPort(0, path), result::NoKey);
    EXPECT_EQ(path.size(), kKeyPathLength);
    EXPECT_EQ(DevicePathOf(path), "");  // names no key, and is not the empty "first key" path

    std::string chip = "unchanged";
    // With no key present, the empty path opens nothing: the chip output is zeroed while the
    // version output below keeps its old value.
    EXPECT_EQ(GetChipID(chip, ""), result::NoKey);
    EXPECT_EQ(chip, kZeroChipId);
    Lumo lumo;
    int16_t version = 77;
    EXPECT_EQ(lumo.NT_GetIDVersion(version, ""), result::NoKey);
    EXPECT_EQ(version, 77);
    EXPECT_TRUE(sim.Trace("set_feature").empty());  // nothing was sent to any device
}

TEST(FindPort, TwoKeysInEnumerationOrder)
{
    // Key indexes count keys only, so index 1 is device 2 in the simulator's list and the mouse
    // stays at device 1.
    SimulatedKeys sim(2, [](keysim::ServerConfig& config) {
        // key 0, a mouse, key 1
        config.devices.insert(config.devices.begin() + 1, OtherDevice(0x046D, 0xC52B));
    });
    std::string first;
    std::string second;
    std::string third;
    ASSERT_EQ(FindPort(0, first), result::Success);
    ASSERT_EQ(FindPort(1, second), result::Success);
    EXPECT_EQ(FindPort(2, third), result::NoKey);
    EXPECT_EQ(DevicePathOf(first), sim.DevicePath(0));
    EXPECT_EQ(DevicePathOf(second), sim.DevicePath(2));

    std::string negative;
    // Negative indexes, down to the int16_t minimum, find nothing.
    EXPECT_EQ(FindPort(-1, negative), result::NoKey);
    EXPECT_EQ(FindPort(-32768, negative), result::NoKey);

    EXPECT_NE(ChipIdOf(first), ChipIdOf(second));
    EXPECT_EQ(ChipIdOf(""), ChipIdOf(first));  // the empty path is key index 0
    // Key 0 got three chip reads (first, the empty path, and first again) and device 2 got one
    // (second).
    EXPECT_EQ(sim.Requests(0).size(), 3u);
    EXPECT_EQ(sim.Requests(2).size(), 1u);
    EXPECT_TRUE(sim.Requests(1).empty());  // the mouse is opened and looked at, never written to
}

TEST(FindPort, KeyPathIsThePathANulAndSpaces)
{
    SimulatedKeys sim(1);
    std::string path;
    ASSERT_EQ(FindPort(0, path), result::Success);
    const std::string device = sim.DevicePath(0);
    // The key path is 260 bytes: the device path, a NUL, then spaces to the end.
    ASSERT_EQ(path.size(), 260u);
    EXPECT_EQ(path.substr(0, device.size()), device);
    EXPECT_EQ(path[device.size()], '\0');
    EXPECT_EQ(path.find_first_not_of(' ', device.size() + 1), std::string::npos);

    // The padded path and the bare device path open the same key.
    EXPECT_EQ(ChipIdOf(path), ChipIdOf(device));
    // There is one request per ChipIdOf call: the padded and the bare path each reached key 0
    // once.
    EXPECT_EQ(sim.Requests(0).size(), 2u);
}

TEST(FindPort, HeldKeyIsNotCounted)
{
    // The script makes device 0 refuse to open. FindPort skips it, so key index 0 becomes device
    // 1, and there is no second key.
    SimulatedKeys sim(2, {}, "0 held\n");
    std::string path;
    ASSERT_EQ(FindPort(0, path), result::Success);
    EXPECT_EQ(DevicePathOf(path), sim.DevicePath(1));
    EXPECT_EQ(FindPort(1, path), result::NoKey);
    EXPECT_FALSE(sim.Trace("open_refused", 0).empty());
    std::string chip;
    EXPECT_EQ(GetChipID(chip, sim.DevicePath(0)), result::NoKey);  // opening the held key directly fails
    EXPECT_EQ(chip, kZeroChipId);
}

TEST(OpenDevice, UnpluggedKeyGivesNoKey)
{
    // The script removes key 0 after two exchanges, so only the first chip read completes and
    // every later call reports NoKey.
    SimulatedKeys sim(1, {}, "0 unplug_after 2\n");
    std::string path;
    ASSERT_EQ(FindPort(0, path), result::Success);
    EXPECT_EQ(ChipIdOf(path).size(), 32u);  // one set and one get: the key then goes
    Lumo lumo;
    std::string chip;
    int16_t version = 5;
    EXPECT_EQ(lumo.GetChipID(chip, path), result::NoKey);
    EXPECT_EQ(chip, kZeroChipId);
    EXPECT_EQ(lumo.NT_GetVersionEx(version, path), result::NoKey);
    EXPECT_EQ(version, 5);
    EXPECT_EQ(lumo.FindPort(0, path), result::NoKey);
    // Only the request from the first chip read reached the key. The later calls failed before
    // sending anything.
    EXPECT_EQ(sim.Requests(0).size(), 1u);
}

TEST(OpenDevice, PathOfNoDeviceGivesNoKey)
{
    SimulatedKeys sim(1);
    std::string chip;
    // A path naming no device, and a key path that is only a NUL and spaces, both fail at opening,
    // so no request is sent to any device.
    EXPECT_EQ(GetChipID(chip, sim.DevicePath(0) + "-gone"), result::NoKey);
    EXPECT_EQ(GetChipID(chip, std::string(1, '\0') + "   "), result::NoKey);  // a key path naming no key
    EXPECT_TRUE(sim.Requests().empty());
}

TEST(FindPort, EveryDeviceOpenedIsClosed)
{
    // Two keys plus one other device: indexes 0 and 1 succeed, and 2 and 3 report NoKey.
    SimulatedKeys sim(2, [](keysim::ServerConfig& config) { config.devices.push_back(OtherDevice(0x1234, 0x5678)); });
    std::string path;
    for (int i = 0; i < 20; ++i) {
        // Over 20 rounds i % 4 cycles 0, 1, 2, 3, five times each. Every round also opens key 0
        // again through the empty path.
        ASSERT_EQ(FindPort(static_cast<int16_t>(i % 4), path), i % 4 < 2 ? result::Success : result::NoKey);
        std::string chip;
        GetChipID(chip, "");
    }
    // Stopping the simulator first lets the open and close traces be compared as complete counts.
    sim.Stop();
    EXPECT_EQ(sim.Trace("open").size(), sim.Trace("close").size());
    // There are at least 60 opens, three per round on average, so the matched counts above cannot
    // pass with hardly anything opened.
    EXPECT_GE(sim.Trace("open").size(), 60u);
}

}  // namespace
}  // namespace keylib
