// The main of a window program.
#include <platform/ui/App.h>
#include <platform/ui/MessageBoxRouting.h>
#include <platform/ui/PromptService.h>
#include <platform/ui/QtPrompts.h>
#include <platform/ui/Screenshot.h>
#include <platform/ui/TwipsWindow.h>
#include <platform/ui/WindowProgram.h>

#include "MainLoop.h"

#include <QApplication>

#include <optional>

namespace platform::ui {

int RunWindowProgram(int argc, char** argv, const std::function<std::unique_ptr<WindowProgram>()>& start)
{
    std::optional<QApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application.emplace(argc, argv);
    const MessageBoxRouting routing;
    SetDefaultPrompts(&QtPrompts::Instance());

    std::unique_ptr<WindowProgram> program;
    // Armed before the program is built, so that a box shown while it loads is closed too.
    const ScreenshotOnShow screenshot(
        [&program]() -> QWidget* { return program ? program->MainWindow().Widget() : nullptr; });
    program = start();
    if (program == nullptr || QuitPosted())
        return QuitCode();
    program->MainWindow().Show();
    const int loopResult = RunMainLoop();
    return QuitPosted() ? QuitCode() : loopResult;
}

}  // namespace platform::ui
