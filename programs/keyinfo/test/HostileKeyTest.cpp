// KeyInfoView's button and finder class on a key that answers garbage, short or not
// at all: the read-error message with the text box untouched, and no key found.
#include <keyinfo/CRun.h>
#include <keyinfo/ChipIdClick.h>

#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ui/PlainWindowText.h>
#include <platform/ui/ScriptedPrompts.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyinfo {
namespace {

using keysim::testing::SimulatedKeys;

// The key accepts any verification code, so only the fault keeps the finder from it.
const std::string kAcceptsAnyCode = "0 status 0 command 87 count *\n";

TEST(HostileKey, TheFinderFindsAWellBehavedKey)
{
    SimulatedKeys sim(1, {}, kAcceptsAnyCode);
    CRun run("@LumoDemo");
    EXPECT_EQ(run.RunFunc(), keylib::result::Success);
}

TEST(HostileKey, TheButtonShowsTheReadErrorAndTheFinderFindsNoKey)
{
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        SCOPED_TRACE(fault);
        SimulatedKeys sim(1, {}, kAcceptsAnyCode + fault);
        platform::ui::ScriptedPrompts prompts;
        platform::ui::ScopedPrompts scope(prompts);
        prompts.AnswerNextMessageBox();
        keylib::Lumo lumo;
        std::string keyPath;
        platform::ui::PlainWindowText chipText("shown before");
        const bool goneAtStart = std::string(fault) == "0 unplug_after 0\n";
        EXPECT_EQ(GetChipBntClick(lumo, keyPath, chipText),
                  goneAtStart ? ClickOutcome::NoKey : ClickOutcome::ReadFailed);
        EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{goneAtStart ? kNoKeyMessage : kReadErrorMessage});
        EXPECT_EQ(chipText.GetWindowText(), "shown before");

        CRun run("@LumoDemo");
        EXPECT_NE(run.RunFunc(), keylib::result::Success);
        EXPECT_NE(run.Result(), keylib::result::Success);
        EXPECT_FALSE(sim.KeyState(0).open);
        EXPECT_TRUE(sim.EveryOpenClosed());
    }
}

}  // namespace
}  // namespace keyinfo
