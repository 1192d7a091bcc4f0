// The inspection program's start check and answer texts on a key that answers
// garbage, short or not at all: the texts that say the key does not answer, never
// digits made of missing bytes, and the key left free.
#include <inspect/KeyAnswers.h>
#include <keyclient/OneKey.h>

#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/SimulatedKeys.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace inspect {
namespace {

using keysim::testing::SimulatedKeys;

TEST(HostileKey, TheStartFindsTheKeyAndEveryAnswerTextSaysItDoesNotAnswer)
{
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        SCOPED_TRACE(fault);
        SimulatedKeys sim(1, {}, fault);
        keyclient::Lumo lumo;
        keyclient::KeyPathBuffer keyPath{};
        const keyclient::AttachedKeys attached = keyclient::FindTheOneKey(lumo, keyPath);
        if (std::string(fault) == "0 unplug_after 0\n") {
            EXPECT_EQ(attached, keyclient::AttachedKeys::None);  // gone before the walk
            continue;
        }
        ASSERT_EQ(attached, keyclient::AttachedKeys::One);
        EXPECT_EQ(QueryId(lumo, keyPath), std::nullopt);
        if (std::string(fault) != "0 short 1 count *\n") {  // a 1-byte answer still holds the 1-byte version
            EXPECT_EQ(QueryVersion(lumo, keyPath), std::nullopt);
        }
        int32_t funcVer = 0;
        EXPECT_FALSE(QueryFuncVer(lumo, keyPath, funcVer));
        EXPECT_EQ(QueryDownloadCode(lumo, keyPath), kNoDownloadCode);
        EXPECT_EQ(QueryChipId(lumo, keyPath), kNoChipId);
        EXPECT_EQ(QueryCosInfo(lumo, keyPath), kNoCosInfo);
        EXPECT_TRUE(sim.EveryOpenClosed());
    }
}

// A chip-ID answer without the key's marker is no chip ID, however its other bytes read.
TEST(HostileKey, AChipIdWithoutTheMarkerIsNotShown)
{
    for (const char* fault : {"0 no_marker\n", "0 answer_byte 0 00\n", "0 answer_byte 0 21\n"}) {
        SCOPED_TRACE(fault);
        SimulatedKeys sim(1, {}, fault);
        keyclient::Lumo lumo;
        keyclient::KeyPathBuffer keyPath{};
        EXPECT_EQ(QueryChipId(lumo, keyPath), kNoChipId);
        EXPECT_EQ(sim.Trace("fault", 0).size(), 1u);
        EXPECT_EQ(sim.Commands(0), keysim::testing::Bytes("53"));
    }
}

}  // namespace
}  // namespace inspect
