// The base of a program's dialog fixture: scripted prompts in force for the test,
// and no quit posted before it or left after it.
#pragma once

#include <platform/ui/App.h>
#include <platform/ui/ScriptedPrompts.h>

#include <gtest/gtest.h>

#include <string>

namespace uitest {

using platform::ui::PromptIcon;
using platform::ui::RecordedMessageBox;

class ProgramDialogTest : public ::testing::Test {
public:
    ProgramDialogTest() { platform::ui::ResetQuit(); }
    ~ProgramDialogTest() override { platform::ui::ResetQuit(); }

    // Every message box shown so far is the program's: its caption and an OK button.
    void ExpectBoxesOfTheProgram(const std::string& caption) const
    {
        for (const platform::ui::RecordedMessageBox& box : prompts_.MessageBoxes()) {
            EXPECT_EQ(box.caption, caption) << box.text;
            EXPECT_EQ(box.buttons, platform::ui::PromptButtons::Ok) << box.text;
        }
    }

    platform::ui::ScriptedPrompts prompts_;
    platform::ui::ScopedPrompts scope_{prompts_};
};

}  // namespace uitest
