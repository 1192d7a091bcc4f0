#include <platform/SecureZero.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Fills the code it is given and leaves early when told to fail, as a command does.
bool UseCode(std::array<uint8_t, 16>& code, bool fail)
{
    const platform::WipedOnExit wipe(code);
    code.fill(0x5A);
    if (fail)
        return false;
    return code[0] == 0x5A;
}

TEST(SecureZero, TheGuardWipesItsBufferOnEveryWayOut)
{
    for (const bool fail : {true, false}) {
        std::array<uint8_t, 16> code{};
        UseCode(code, fail);
        EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](uint8_t b) { return b == 0; })) << "fail=" << fail;
    }
}

}  // namespace
