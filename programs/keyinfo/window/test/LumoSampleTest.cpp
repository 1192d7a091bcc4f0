// The window LumoSample: its layout and keyboard use, and the press of GetChipBnt
// with one key, two keys, no key and a key whose chip-ID answer lacks its marker.
#include <LumoSample.h>

#include <keysim/model/Hex.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ui/App.h>
#include <platform/ui/ScriptedPrompts.h>
#include <platform/ui/testing/Controls.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace keyinfo {
namespace {

using keysim::testing::Bytes;
using keysim::testing::SimulatedKeys;
using platform::ui::PromptButtons;
using platform::ui::PromptIcon;
using platform::ui::RecordedMessageBox;
using platform::ui::TwipsToPixels;

// Gives key k the chip ID k0 k1 k2 ... (so every key's differs).
void NumberedChipIds(keysim::ServerConfig& config)
{
    // Key k's chip-ID bytes are (k << 4) | i, so key 0 reads 00 01 … 0F and key 1 reads 10 11 …
    // 1F, and a test can tell which key's ID the box shows.
    for (size_t key = 0; key < config.keys.size(); ++key)
        for (uint8_t i = 0; i < 16; ++i)
            config.keys[key].chipId[i] = static_cast<uint8_t>((key << 4) | i);
}

// The scripted prompts are installed by scope_ for the fixture's whole life, and ResetQuit runs
// before and after each test because the no-key case ends the program.
class LumoSampleTest : public ::testing::Test {
protected:
    LumoSampleTest() { platform::ui::ResetQuit(); }
    ~LumoSampleTest() override { platform::ui::ResetQuit(); }

    // Serves `keys` simulated keys, replacing those served before (keys plugged in or out).
    void Serve(int keys, const std::string& scenario = "")
    {
        // The old simulation is destroyed before the new one is built, so two sets of simulated
        // keys are never served at the same time.
        sim_.reset();
        sim_ = std::make_unique<SimulatedKeys>(keys, NumberedChipIds, scenario);
    }
    // The expected text is the key's own chip ID as hex, read back from the simulation, not worked
    // out by the test.
    std::string ChipIdOf(int key) const { return keysim::ToHex(sim_->KeyState(key).chipId); }

    // The window, shown as the program shows it.
    LumoSample& Shown()
    {
        program_ = std::make_unique<LumoSample>();
        program_->MainWindow().Show();
        // The test waits until the window is actually exposed, so focus checks and clicks reach a
        // window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(program_->MainWindow().Widget()));
        return *program_;
    }
    std::string TxtChipID() { return TxtChipID(*program_); }
    // The static form takes the program explicitly, for callbacks that only have the pointer set
    // by RunWindowProgram's factory.
    static std::string TxtChipID(LumoSample& program) { return uitest::EditText(program.MainWindow(), "TxtChipID"); }

    void ExpectErrorBoxes() const
    {
        // Every recorded box must carry the title 错误, no icon and only an OK button, whatever its
        // text; the text is streamed so a failure names the box.
        for (const RecordedMessageBox& box : prompts_.MessageBoxes()) {
            EXPECT_EQ(box.caption, "错误") << box.text;
            EXPECT_EQ(box.icon, PromptIcon::None) << box.text;
            EXPECT_EQ(box.buttons, PromptButtons::Ok) << box.text;
        }
        EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
    }

    platform::ui::ScriptedPrompts prompts_;
    platform::ui::ScopedPrompts scope_{prompts_};
    std::unique_ptr<SimulatedKeys> sim_;
    std::unique_ptr<LumoSample> program_;
};

TEST_F(LumoSampleTest, TheWindowIsLaidOutInTwipsWithTheButtonFocused)
{
    Serve(1);
    LumoSample& program = Shown();
    QWidget* form = program.MainWindow().Widget();
    // Twips turn into pixels per axis, so the horizontal and vertical logical DPI are read
    // separately.
    const double dpiX = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    const double dpiY = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KeyInfoView"));
    // At 96 DPI, with 1440 twips to the inch, 7470 by 2565 twips gives 498 by 171 pixels.
    EXPECT_EQ(form->size(), QSize(TwipsToPixels(7470, dpiX), TwipsToPixels(2565, dpiY)));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QWidget* button = program.MainWindow().ControlWidget("GetChipBnt");
    QWidget* text = program.MainWindow().ControlWidget("TxtChipID");
    EXPECT_EQ(qobject_cast<QPushButton*>(button)->text(), QStringLiteral("获取锁的芯片ID号"));
    EXPECT_EQ(button->geometry(), QRect(TwipsToPixels(360, dpiX), TwipsToPixels(240, dpiY), TwipsToPixels(2175, dpiX),
                                        TwipsToPixels(495, dpiY)));
    EXPECT_EQ(text->geometry(), QRect(TwipsToPixels(2760, dpiX), TwipsToPixels(240, dpiY), TwipsToPixels(3495, dpiX),
                                      TwipsToPixels(375, dpiY)));
    EXPECT_EQ(TxtChipID(), "");
    // Building and showing the window must send no command to any key; only a press does.
    EXPECT_TRUE(sim_->Commands().empty()) << "the load touches no key";

    // GetChipBnt has the focus; Tab goes to TxtChipID and back; Enter presses the button.
    EXPECT_EQ(form->focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), button);
    // Return on the focused button presses it; with one key served, key 0's ID appears and no
    // message box is shown.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(TxtChipID(), ChipIdOf(0));
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
}

TEST_F(LumoSampleTest, APressShowsTheChipIdOfKeyIndexZero)
{
    const struct {
        const char* name;
        int keys;
        std::vector<std::string> messages;
    } cases[] = {
        {"one key", 1, {}},
        {"two keys", 2, {"系统中存在多把加密锁，只对默认的锁进行操作。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.Clear();
        Serve(c.keys);
        // One scripted answer is queued for each expected message, so the several-keys box is
        // answered and the read goes on behind it.
        for (size_t i = 0; i < c.messages.size(); ++i)
            prompts_.AnswerNextMessageBox();
        LumoSample& program = Shown();
        uitest::Click(program.MainWindow(), "GetChipBnt");
        EXPECT_EQ(prompts_.MessageTexts(), c.messages);
        ExpectErrorBoxes();
        EXPECT_EQ(TxtChipID(), ChipIdOf(0));
        // Key 0 gets only command 53, the chip-ID read; the FindPort searches add none, and key 1,
        // although found, is never sent a command.
        EXPECT_EQ(sim_->Commands(0), Bytes("53"));
        if (c.keys > 1) {
            EXPECT_TRUE(sim_->Commands(1).empty());
        }
        EXPECT_TRUE(program.MainWindow().IsVisible());
        EXPECT_TRUE(sim_->EveryOpenClosed());
    }
}

TEST_F(LumoSampleTest, AReadErrorKeepsWhatTheBoxShowed)
{
    Serve(1);
    LumoSample& program = Shown();
    uitest::Click(program.MainWindow(), "GetChipBnt");
    const std::string earlier = TxtChipID();
    ASSERT_EQ(earlier, ChipIdOf(0));

    const struct {
        const char* name;
        const char* scenario;
    } faults[] = {
        {"answer without its marker", "0 no_marker"},
        {"failed receive", "0 get_feature error 31 command 53"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        prompts_.Clear();
        // Serve swaps the keys under the same window, so its key library object and keyPath_ meet
        // a new key that carries the fault.
        Serve(1, fault.scenario);
        prompts_.AnswerNextMessageBox();
        uitest::Click(program.MainWindow(), "GetChipBnt");
        EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{"返回加密狗芯片唯一ID错误"});
        ExpectErrorBoxes();
        // The box still shows key 0's ID from the first press, because a failed read never writes
        // the text box.
        EXPECT_EQ(TxtChipID(), earlier);
        EXPECT_EQ(sim_->Commands(0), Bytes("53"));
        EXPECT_TRUE(program.MainWindow().IsVisible());
    }
}

// The program run as it starts: a press with no key shows the no-key message and
// the program ends at once, the text box never changed.
TEST_F(LumoSampleTest, APressWithNoKeyEndsTheProgram)
{
    const struct {
        const char* name;
        bool firstPressWithAKey;
    } cases[] = {
        {"no key from the start", false},
        {"the key unplugged after a press", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.Clear();
        Serve(c.firstPressWithAKey ? 1 : 0);
        // The previous case ended its program, so the quit state is reset before the next run.
        platform::ui::ResetQuit();
        const std::string chipIdBefore = c.firstPressWithAKey ? ChipIdOf(0) : "";
        LumoSample* running = nullptr;
        std::string shownBefore;
        std::string shownBehindTheMessage = "?";
        prompts_.AnswerNextMessageBox();
        // The hook records the text box while the no-key message is up, which shows what the
        // window held when the message appeared.
        prompts_.OnMessageBox([&](const RecordedMessageBox&) { shownBehindTheMessage = TxtChipID(*running); });
        QTimer watch;
        watch.setInterval(10);
        // Polls every 10 ms until the running window is visible, then presses once; in the unplug
        // case it first presses with a key, saves the text and serves no key.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (running == nullptr || !running->MainWindow().IsVisible())
                return;
            watch.stop();
            if (c.firstPressWithAKey) {
                uitest::Click(running->MainWindow(), "GetChipBnt");
                shownBefore = TxtChipID(*running);
                Serve(0);
            }
            uitest::Click(running->MainWindow(), "GetChipBnt");
        });
        watch.start();
        QTimer giveUp;  // a program that does not end fails instead of hanging
        giveUp.setSingleShot(true);
        // Exit code 99 fails the exitCode check below instead of leaving the test hanging.
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(20000);
        char name[] = "KeyInfoView";
        char* argv[] = {name, nullptr};
        // The factory records the program so the timer and the hook can reach its window; the call
        // returns only when the program's loop ends.
        const int exitCode = platform::ui::RunWindowProgram(1, argv, [&running] {
            auto program = std::make_unique<LumoSample>();
            running = program.get();
            return program;
        });
        // The hook captures this iteration's locals, so it is cleared before they go out of scope.
        prompts_.OnMessageBox({});

        // Exit code 0 shows that EndProgram ended the loop, not the give-up timer.
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{"未找到加密锁,请插入加密锁后，再进行操作。"});
        ExpectErrorBoxes();
        EXPECT_EQ(shownBefore, chipIdBefore);
        // The box is unchanged when the message appears: empty in the first case, key 0's ID from
        // the earlier press in the second.
        EXPECT_EQ(shownBehindTheMessage, shownBefore);
        // sim_ now serves no key, so no command reached it; the earlier press's read went to the
        // simulation that Serve(0) replaced.
        EXPECT_TRUE(sim_->Commands().empty());
    }
}

}  // namespace
}  // namespace keyinfo
