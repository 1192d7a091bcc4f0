// The key pulled out at each exchange of the update: the update reports a
// failure, "ex_sim" is free again at once and every open has its close.
#include <binupdate/BinUpdate.h>
#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/KeyLockFree.h>
#include <keysim/testing/SimulatedKeys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace binupdate {
namespace {

using keysim::testing::SimulatedKeys;
using keysim::testing::TempFolder;

size_t Exchanges(const SimulatedKeys& sim)
{
    return sim.Trace("set_feature", 0).size() + sim.Trace("get_feature", 0).size();
}

class UnpluggedUpdate : public ::testing::Test {
protected:
    UnpluggedUpdate()
    {
        for (size_t i = 0; i < bin.size(); ++i)
            bin[i] = static_cast<uint8_t>(i * 11 + 3);
        std::ofstream(binFile, std::ios::binary).write(reinterpret_cast<const char*>(bin.data()), bin.size());
    }

    UpdateOutcome Update(const SimulatedKeys& sim)
    {
        keyclient::Lumo lumo;
        return UpdateBinFile(lumo, keysim::ToHex(keysim::VerificationCode(sim.KeyState(0))), binFile);
    }

    TempFolder folder;
    std::vector<uint8_t> bin = std::vector<uint8_t>(600);  // three encrypted blocks
    std::string binFile = folder.File("update.bin");
};

TEST_F(UnpluggedUpdate, EveryExchangeFailsTheUpdateAndFreesTheKey)
{
    size_t whole = 0;
    size_t blocksDone = 0;  // the exchanges up to the last block's answer
    {
        SimulatedKeys sim(1);
        ASSERT_EQ(Update(sim).step, UpdateStep::Updated);
        whole = Exchanges(sim);
        const std::vector<uint8_t> commands = sim.Commands(0);
        const auto lastBlock = std::find(commands.rbegin(), commands.rend(), 0x80).base();
        blocksDone = 2 * static_cast<size_t>(lastBlock - commands.begin());  // a request and its answer each
        ASSERT_EQ(whole, 2 * commands.size());
    }
    ASSERT_GT(whole, blocksDone);
    for (size_t after = 0; after < whole; ++after) {
        SCOPED_TRACE("unplug_after " + std::to_string(after));
        SimulatedKeys sim(1, {}, "0 unplug_after " + std::to_string(after) + "\n");
        const UpdateOutcome outcome = Update(sim);
        if (after >= blocksDone) {
            // Pulled out after the BIN went in whole (at the function-number query
            // or the close, whose results the update does not need): an update
            // reported done has the whole BIN in the key.
            EXPECT_EQ(sim.KeyState(0).client.bin, bin);
        } else {
            EXPECT_NE(outcome.step, UpdateStep::Updated);
            EXPECT_EQ(MessageOf(outcome).flags, static_cast<UINT>(MB_ICONERROR));
        }
        EXPECT_TRUE(keysim::testing::KeyLockFreeWithin()) << "\"ex_sim\" was left held";
        EXPECT_TRUE(sim.EveryOpenClosed());
    }
}

}  // namespace
}  // namespace binupdate
