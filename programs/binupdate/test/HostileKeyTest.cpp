// The BIN update on a key that answers garbage, short or not at all: an error
// message for the step that failed, never "updated", and the key left free.
#include <binupdate/BinUpdate.h>

#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/SimulatedKeys.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace binupdate {
namespace {

using keysim::testing::SimulatedKeys;
using keysim::testing::TempFolder;

TEST(HostileKey, TheUpdateEndsWithAnErrorMessageNeverUpdated)
{
    TempFolder folder;
    const std::string binFile = folder.File("update.bin");
    const std::vector<char> bin(600, 0x2B);
    std::ofstream(binFile, std::ios::binary).write(bin.data(), static_cast<std::streamsize>(bin.size()));
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        SCOPED_TRACE(fault);
        SimulatedKeys sim(1, {}, fault);
        keyclient::Lumo lumo;
        const UpdateOutcome outcome =
            UpdateBinFile(lumo, keysim::ToHex(keysim::VerificationCode(sim.KeyState(0))), binFile);
        EXPECT_NE(outcome.step, UpdateStep::Updated);
        EXPECT_EQ(MessageOf(outcome).flags, static_cast<UINT>(MB_ICONERROR));
        EXPECT_TRUE(sim.KeyState(0).client.bin.empty());
        EXPECT_TRUE(sim.EveryOpenClosed());
    }
}

}  // namespace
}  // namespace binupdate
