// What a chip-ID program does with the key search and chip-ID read alone,
// linked without the rest of the key library.
#include <keysim/testing/SimulatedKeys.h>

#include <keylib/KeyAccess.h>

#include <gtest/gtest.h>

#include <string>

namespace keylib {
namespace {

using keysim::testing::SimulatedKeys;

TEST(ChipIdProgram, ExactlyOneKeyThenItsChipId)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) {
        for (uint8_t i = 0; i < 16; ++i)
            config.keys[0].chipId[i] = static_cast<uint8_t>(0xF0 - i);
    });
    std::string first;
    std::string second;
    EXPECT_EQ(FindPort(0, first), result::Success);
    EXPECT_EQ(FindPort(1, second), result::NoKey);  // index 1 exists only with a second key
    std::string chip;
    EXPECT_EQ(GetChipID(chip, first), result::Success);
    EXPECT_EQ(chip, "F0EFEEEDECEBEAE9E8E7E6E5E4E3E2E1");
}

TEST(ChipIdProgram, TwoKeysAreSeenAsMoreThanOne)
{
    SimulatedKeys sim(2);
    std::string path;
    EXPECT_EQ(FindPort(1, path), result::Success);
}

}  // namespace
}  // namespace keylib
