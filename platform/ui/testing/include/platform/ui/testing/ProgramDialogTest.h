// The base of a program's dialog fixture: scripted prompts in force for the test,
// and no quit posted before it or left after it.
#pragma once

#include <platform/ui/App.h>
#include <platform/ui/QtPrompts.h>
#include <platform/ui/Screenshot.h>
#include <platform/ui/ScriptedPrompts.h>

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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

    // Runs the program's start (its InitInstance, which ends the program) with the
    // screenshot diagnostic saving to `picture` and the real message boxes, so the
    // diagnostic has them to close: the start ends with quit code 0 and leaves a
    // picture at least minWidth x minHeight pixels.
    static void ExpectTheScreenshotDiagnosticEndsTheStart(const std::function<bool()>& initInstance,
                                                          const std::string& picture, int minWidth, int minHeight)
    {
        platform::ui::ResetQuit();
        ::setenv(platform::ui::kScreenshotVariable, picture.c_str(), 1);
        {
            platform::ui::ScopedPrompts real(platform::ui::QtPrompts::Instance());
            EXPECT_FALSE(initInstance());
        }
        ::unsetenv(platform::ui::kScreenshotVariable);
        QApplication::processEvents();
        EXPECT_EQ(platform::ui::QuitCode(), 0);
        QImage image(QString::fromStdString(picture), "PNG");
        ASSERT_FALSE(image.isNull()) << picture;
        EXPECT_GT(image.width(), minWidth);
        EXPECT_GT(image.height(), minHeight);
        platform::ui::ResetQuit();
    }

    platform::ui::ScriptedPrompts prompts_;
    platform::ui::ScopedPrompts scope_{prompts_};
};

}  // namespace uitest
