// ChipIdTool's start and press on a key that answers garbage, short or not at all:
// the read-error message, the text box untouched, nothing copied.
#include <chipid/ChipIdForm.h>

#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ui/PlainWindowText.h>
#include <platform/ui/ScriptedPrompts.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chipid {
namespace {

using keysim::testing::SimulatedKeys;

// Each fault in kAnswerTakenAwayFaults gets a fresh simulated key, prompt script and form; the
// load and one press must each end in exactly one message box, and the text box and the copy
// callback must stay untouched.
TEST(HostileKey, TheStartAndEveryPressShowTheReadError)
{
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        SCOPED_TRACE(fault);
        SimulatedKeys sim(1, {}, fault);
        platform::ui::ScriptedPrompts prompts;
        platform::ui::ScopedPrompts scope(prompts);
        platform::ui::PlainWindowText text1("shown before");
        std::vector<std::string> copied;
        ChipIdForm form(
            text1, [&](const std::string& text) { copied.push_back(text); }, "ChipIdTool");
        // Two answers are queued before anything runs: one for the box Form_Load shows and one for
        // the box the press shows.
        for (int i = 0; i < 2; ++i)
            prompts.AnswerNextMessageBox();
        form.Form_Load();
        form.Command2_Click();
        // With the key gone before its first exchange, FindPort(0) fails at the load, so the first
        // box is the no-key message instead of the read error.
        const bool goneAtStart = std::string(fault) == "0 unplug_after 0\n";
        EXPECT_EQ(prompts.MessageTexts(),
                  (std::vector<std::string>{goneAtStart ? kNoKeyMessage : kReadErrorMessage, kReadErrorMessage}));
        // Command2_Click returns on a failed read before SetWindowText, so the text given at
        // construction survives both the load's read and the press.
        EXPECT_EQ(text1.GetWindowText(), "shown before");
        // Form_Load sets the copy flag even after a failed first read, yet nothing is copied
        // because each read fails before the copy step.
        EXPECT_TRUE(copied.empty());
        EXPECT_TRUE(sim.EveryOpenClosed());
    }
}

}  // namespace
}  // namespace chipid
