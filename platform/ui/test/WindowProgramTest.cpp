// A window program's run: its window shows, a click reaches its handler through the
// test helpers, the screenshot diagnostic saves a picture and ends the program.
#include <platform/ui/App.h>
#include <platform/ui/Screenshot.h>
#include <platform/ui/TwipsWindow.h>
#include <platform/ui/WindowProgram.h>
#include <platform/ui/testing/Controls.h>

#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace platform::ui;

namespace {

// Text2 carries the read-only flag and receives the copy; Text1 is the editable source the test
// types into.
TwipsWindowLayout CopyForm()
{
    TwipsWindowLayout layout;
    layout.name = "Form1";
    layout.caption = "Copy";
    layout.width = 6000;
    layout.height = 1500;
    layout.controls = {
        {"Text1", TwipsControlKind::TextBox, "", 120, 120, 3000, 375, 0, false},
        {"Text2", TwipsControlKind::TextBox, "", 120, 600, 3000, 375, 1, true},
        {"Command1", TwipsControlKind::Button, "复制", 3300, 120, 1500, 495, 2, false},
    };
    return layout;
}

// Copies Text1 into Text2 on each press; counts the presses.
class CopyProgram : public WindowProgram {
public:
    // window_ is built from its default member initializer before this body runs, so the click
    // handler can be registered here.
    CopyProgram()
    {
        window_.OnClick("Command1", [this] {
            ++presses;
            window_.SetText("Text2", window_.Text("Text1"));
        });
    }
    TwipsWindow& MainWindow() override { return window_; }
    int presses = 0;

private:
    TwipsWindow window_{CopyForm()};
};

class WindowProgramTest : public ::testing::Test {
protected:
    // Clearing any posted quit before and after each test keeps one test's quit code from reaching
    // the next.
    void SetUp() override { ResetQuit(); }
    void TearDown() override
    {
        ::unsetenv(kScreenshotVariable);
        ResetQuit();
    }
};

}  // namespace

TEST_F(WindowProgramTest, TheHelpersTypeAndClickOnNamedControls)
{
    CopyProgram program;
    program.MainWindow().Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program.MainWindow().Widget()));
    uitest::Type(program.MainWindow(), "Text1", "first");
    // Type selects all before typing, so "first" is gone and the copy into Text2 carries only
    // 0123ABCD.
    uitest::Type(program.MainWindow(), "Text1", "0123ABCD");  // typing replaces the text
    uitest::Click(program.MainWindow(), "Command1");
    EXPECT_EQ(program.presses, 1);
    EXPECT_EQ(uitest::EditText(program.MainWindow(), "Text2"), "0123ABCD");
    program.MainWindow().Close();
}

TEST_F(WindowProgramTest, TheScreenshotDiagnosticSavesTheWindowAndEndsTheRun)
{
    // The process id in the name keeps parallel runs apart, and removing any old file first means
    // only this run's picture can pass the checks.
    const std::string picture =
        (std::filesystem::temp_directory_path() / ("lumo-window-shot-" + std::to_string(::getpid()) + ".png")).string();
    std::filesystem::remove(picture);
    ::setenv(kScreenshotVariable, picture.c_str(), 1);
    CopyProgram* started = nullptr;
    char name[] = "program";
    char* argv[] = {name, nullptr};
    QTimer giveUp;  // a run the diagnostic does not end fails instead of hanging
    giveUp.setSingleShot(true);
    // If the diagnostic never ends the run, this ends the event loop with 99 after 20 seconds, and
    // the exit-code check then rejects it.
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    giveUp.start(20000);
    // The factory hands RunWindowProgram the program; started records it so the test can tell that
    // the factory was called.
    const int exitCode = RunWindowProgram(1, argv, [&started] {
        auto program = std::make_unique<CopyProgram>();
        started = program.get();
        return program;
    });
    EXPECT_EQ(exitCode, 0);
    ASSERT_NE(started, nullptr);
    QImage image(QString::fromStdString(picture), "PNG");
    ASSERT_FALSE(image.isNull()) << picture;
    // CopyForm is 6000 × 1500 twips, which at 96 dpi is 400 × 100 pixels; the bounds 300 and 60
    // leave a margin below that size.
    EXPECT_GT(image.width(), 300);
    EXPECT_GT(image.height(), 60);
    std::filesystem::remove(picture);
}
