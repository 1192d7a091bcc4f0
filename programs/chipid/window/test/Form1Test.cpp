// The window Form1: its keyboard use, the start checks with one, two or no keys and
// a failing first read, the press that copies only after a start with one key,
// keys plugged in and out later, and the ID file.
#include <Form1.h>

#include <keysim/model/Hex.h>
#include <keysim/testing/SimulatedKeys.h>
#include <platform/ansi.h>
#include <platform/ui/App.h>
#include <platform/ui/Clipboard.h>
#include <platform/ui/ScriptedPrompts.h>
#include <platform/ui/testing/Controls.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace chipid {
namespace {

using keysim::testing::Bytes;
using keysim::testing::SimulatedKeys;
using platform::ui::PromptButtons;
using platform::ui::PromptIcon;
using platform::ui::RecordedMessageBox;

// The clipboard holds this before each start, so a test can tell that nothing was copied.
const std::string kEarlier = "held before";

// Gives each key its own ID: byte 2 of key 1 is 0xA0 | 0x10 | 2 = 0xB2 and of key 0 is 0xA2, so
// the text shows which key a read reached.
void NumberedChipIds(keysim::ServerConfig& config)
{
    for (size_t key = 0; key < config.keys.size(); ++key)
        for (uint8_t i = 0; i < 16; ++i)
            config.keys[key].chipId[i] = static_cast<uint8_t>(0xA0 | (key << 4) | i);
}

class Form1Test : public ::testing::Test {
protected:
    Form1Test() { platform::ui::Clipboard::SetText(kEarlier); }

    void Serve(int keys, const std::string& scenario = "")
    {
        // The old simulated keys are destroyed before new ones are made, so two sets are never
        // live at once.
        sim_.reset();
        sim_ = std::make_unique<SimulatedKeys>(keys, NumberedChipIds, scenario);
    }
    std::string ChipIdOf(int key) const { return keysim::ToHex(sim_->KeyState(key).chipId); }

    // The window loaded (its start checks run) and shown, as the program starts it.
    Form1& Started(size_t messagesAtStart)
    {
        // Answers are queued before the window is made because its constructor runs Form_Load,
        // which may show boxes at once.
        for (size_t i = 0; i < messagesAtStart; ++i)
            prompts_.AnswerNextMessageBox();
        form_ = std::make_unique<Form1>();
        form_->MainWindow().Show();
        // Focus and key events reach the widgets only once the window is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_->MainWindow().Widget()));
        return *form_;
    }
    void Press(size_t messages)
    {
        for (size_t i = 0; i < messages; ++i)
            prompts_.AnswerNextMessageBox();
        uitest::Click(form_->MainWindow(), "Command2");
    }
    std::string Text1() { return uitest::EditText(form_->MainWindow(), "Text1"); }

    // Boxes set no caption of their own; only the copy message has an icon.
    void ExpectBoxStyles() const
    {
        // Every recorded box uses the program's name as caption and the OK button; only
        // kCopiedMessage carries the information icon.
        for (const RecordedMessageBox& box : prompts_.MessageBoxes()) {
            EXPECT_EQ(box.caption, platform::ui::ProgramName()) << box.text;
            EXPECT_EQ(box.buttons, PromptButtons::Ok) << box.text;
            EXPECT_EQ(box.icon, box.text == kCopiedMessage ? PromptIcon::Information : PromptIcon::None) << box.text;
        }
        // A nonzero count means a box appeared with no answer queued for it.
        EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
    }

    platform::ui::ScriptedPrompts prompts_;
    platform::ui::ScopedPrompts scope_{prompts_};
    std::unique_ptr<SimulatedKeys> sim_;
    // Declared last, so the window is destroyed before the simulated keys and before the prompt
    // scope ends.
    std::unique_ptr<Form1> form_;
};

// Tab moves focus between the button and Text1 both ways; text typed into the read-only Text1 is
// ignored; Return on the focused button presses it, which copies here because the start found one
// key.
TEST_F(Form1Test, TheButtonHasTheFocusAndTabAndEnterWorkAsOnWindows)
{
    Serve(1);
    Form1& form = Started(0);
    QWidget* window = form.MainWindow().Widget();
    QWidget* button = form.MainWindow().ControlWidget("Command2");
    QWidget* text = form.MainWindow().ControlWidget("Text1");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ChipIdTool"));
    EXPECT_EQ(qobject_cast<QPushButton*>(button)->text(), QStringLiteral("取锁的ID号并复制到粘贴板中"));
    EXPECT_EQ(qobject_cast<QLabel*>(form.MainWindow().ControlWidget("Label1"))->text(),
              QStringLiteral("锁芯片唯一ID："));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(text)->isReadOnly());
    EXPECT_EQ(window->focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), text);
    QTest::keyClicks(text, "typed");
    EXPECT_EQ(Text1(), ChipIdOf(0)) << "the user cannot type into Text1";
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), button);
    prompts_.AnswerNextMessageBox();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{kCopiedMessage});
    EXPECT_EQ(platform::ui::Clipboard::GetText(), ChipIdOf(0));
}

// In "first read fails" the load shows the read error but still sets the copy flag, so the press
// copies; with two keys the load keeps the path of key 1, so the press reads key 1 without
// copying; with no key the path is cleared and the press fails to read.
TEST_F(Form1Test, TheStartShowsTheOneKeysChipIdAndOnlyThenPressesCopy)
{
    const struct {
        const char* name;
        int keys;
        const char* scenario;
        std::vector<std::string> atStart;
        bool shownAtStart;
        std::vector<std::string> atPress;
        int keyRead;  // the key a press reads, -1: none
        bool copies;
        // One command is expected per successful read: the load's and the press's for one key,
        // only the press's for two keys.
        std::vector<uint8_t> commands;  // every key's, in order
    } cases[] = {
        {"one key", 1, "", {}, true, {kCopiedMessage}, 0, true, Bytes("53 53")},
        {"first read fails", 1, "0 no_marker", {kReadErrorMessage}, false, {kCopiedMessage}, 0, true, Bytes("53 53")},
        {"two keys", 2, "", {kSeveralKeysMessage}, false, {}, 1, false, Bytes("53")},
        {"no key", 0, "", {kNoKeyMessage}, false, {kReadErrorMessage}, -1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared across cases, so the boxes recorded so far and the clipboard are
        // reset for each case.
        prompts_.Clear();
        platform::ui::Clipboard::SetText(kEarlier);
        Serve(c.keys, c.scenario);
        Started(c.atStart.size());
        EXPECT_EQ(prompts_.MessageTexts(), c.atStart);
        EXPECT_EQ(Text1(), c.shownAtStart ? ChipIdOf(0) : "");
        EXPECT_EQ(platform::ui::Clipboard::GetText(), kEarlier) << "the start copies nothing";

        prompts_.Clear();
        Press(c.atPress.size());
        EXPECT_EQ(prompts_.MessageTexts(), c.atPress);
        ExpectBoxStyles();
        // A press that reads nothing leaves Text1 empty, since no earlier read filled it.
        const std::string read = c.keyRead >= 0 ? ChipIdOf(c.keyRead) : "";
        EXPECT_EQ(Text1(), read);
        EXPECT_EQ(platform::ui::Clipboard::GetText(), c.copies ? read : kEarlier);
        EXPECT_EQ(sim_->Commands(), c.commands);
        // With two keys, key 0 must see no command, since every read goes to key 1.
        if (c.keys == 2) {
            EXPECT_TRUE(sim_->Commands(0).empty());
        }
        EXPECT_TRUE(sim_->EveryOpenClosed());
    }
}

// A start with no key clears the path, so a later press reads whichever key is attached then; the
// copy flag stays false, so the clipboard keeps kEarlier and the only box is the load's.
TEST_F(Form1Test, AKeyPluggedInAfterANoKeyStartIsShownNotCopied)
{
    Serve(0);
    Started(1);
    Serve(1);
    Press(0);
    EXPECT_EQ(Text1(), ChipIdOf(0));
    EXPECT_EQ(platform::ui::Clipboard::GetText(), kEarlier);
    EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{kNoKeyMessage});
    ExpectBoxStyles();
}

// After a good start the copy flag is set, but the failed read returns before SetWindowText and
// the copy, so both keep what they held.
TEST_F(Form1Test, AKeyUnpluggedAfterAGoodStartKeepsTextAndClipboard)
{
    Serve(1);
    Started(0);
    const std::string shown = ChipIdOf(0);
    ASSERT_EQ(Text1(), shown);
    Serve(0);
    Press(1);
    EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{kReadErrorMessage});
    ExpectBoxStyles();
    EXPECT_EQ(Text1(), shown);
    EXPECT_EQ(platform::ui::Clipboard::GetText(), kEarlier);
}

// A file that cannot be opened reads as an empty string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The only test that touches ID.txt in the program's folder (tests run in parallel).
TEST_F(Form1Test, WriteIdReplacesIdTxtInTheProgramsFolderQuietlyOnFailure)
{
    Serve(1);
    Form1& form = Started(0);
    // Looks for ID.txt beside the running test program, where WriteID puts it.
    const std::filesystem::path file = std::filesystem::canonical("/proc/self/exe").parent_path() / "ID.txt";
    std::filesystem::remove_all(file);
    form.WriteID("00112233445566778899AABBCCDDEEFF-first");
    // The second write truncates the file, so only its bytes and the line end remain.
    form.WriteID("锁ID");
    EXPECT_EQ(FileBytes(file), platform::ansi::ToAnsi("锁ID") + "\r\n");
    // The ANSI result is also compared with fixed bytes, so a change in ToAnsi cannot pass
    // unnoticed.
    EXPECT_EQ(FileBytes(file), "\xCB\xF8ID\r\n");

    std::filesystem::remove(file);
    // A folder at the file's path makes the open fail; WriteIdFile returns false and WriteID drops
    // that result.
    std::filesystem::create_directory(file);  // a folder in the way: the write fails
    form.WriteID("lost");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    std::filesystem::remove_all(file);
    // No write, successful or failed, showed a message box.
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
}

}  // namespace
}  // namespace chipid
