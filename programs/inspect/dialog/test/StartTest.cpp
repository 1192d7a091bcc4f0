// The program's start: the six answers of the one attached key, or only the message
// about no key or several keys and the end of the program; the dialog's template,
// its keyboard use and the About box.
#include "DialogFixture.h"

#include <platform/ui/testing/AboutBox.h>

#include <keysim/testing/TempFolder.h>
#include <platform/ui/Resources.h>

#include <QClipboard>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace inspect::dialog::test {
namespace {

// Runs the program's InitInstance; while its dialog shows, whileShown runs and the
// dialog is closed with Esc. Returns whether the dialog ever showed.
bool RunProgram(const std::function<void(CTESTDlg&)>& whileShown)
{
    bool shown = false;
    auto* watch = new QTimer;
    watch->setInterval(10);
    QObject::connect(watch, &QTimer::timeout, [&shown, whileShown, watch] {
        auto* dialog = static_cast<CTESTDlg*>(theApp.m_pMainWnd);
        if (dialog == nullptr || dialog->Window() == nullptr || !dialog->Window()->isVisible())
            return;
        shown = true;
        watch->stop();
        whileShown(*dialog);
        QTest::keyClick(dialog->Window(), Qt::Key_Escape);
    });
    watch->start();
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    delete watch;
    return shown;
}

TEST_F(InspectionDialog, OneKeyShowsItsSixAnswersAndTheStateInBlue)
{
    Serve(1);
    std::vector<std::string> shown;
    platform::ui::COLORREF stateColor = 0;
    EXPECT_TRUE(RunProgram([&](CTESTDlg& dialog) {
        shown = Shown(dialog);
        stateColor = PaintedKeyStateColor(dialog);
    }));

    const std::vector<std::string> expected = {
        "1000000020000000", "1",       "1", "Lumo加密锁状态正常", keysim::ToHex(keysim::DownloadCode(Key(0))),
        ChipIdOf(0),        "Lumo-32K"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(stateColor, 0xFF0000u) << "blue";
    EXPECT_EQ(Commands(), kSixQueries);
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
    EXPECT_FALSE(platform::ui::QuitPosted());
}

TEST_F(InspectionDialog, NoKeyOrSeveralKeysShowOnlyTheMessageAndEndTheProgram)
{
    struct Case {
        int keys;
        const char* message;
    };
    for (const Case& c : {Case{0, keyclient::kNoKeyMessage}, Case{2, keyclient::kSeveralKeysMessage},
                          Case{3, keyclient::kSeveralKeysMessage}}) {
        SCOPED_TRACE(c.keys);
        prompts_.Clear();
        platform::ui::ResetQuit();
        Serve(c.keys);
        prompts_.AnswerNextMessageBox();
        bool dialogShownBehindBox = false;
        prompts_.OnMessageBox(
            [&](const RecordedMessageBox&) { dialogShownBehindBox = theApp.m_pMainWnd->Window()->isVisible(); });
        EXPECT_FALSE(RunProgram([](CTESTDlg&) {})) << "the dialog never shows";
        prompts_.OnMessageBox({});

        EXPECT_FALSE(dialogShownBehindBox);
        EXPECT_EQ(prompts_.MessageTexts(), std::vector<std::string>{c.message});
        ASSERT_EQ(prompts_.MessageBoxes().size(), 1u);
        EXPECT_EQ(prompts_.MessageBoxes()[0].icon, PromptIcon::Error);
        ExpectBoxesOfTheProgram();
        EXPECT_TRUE(platform::ui::QuitPosted());
        EXPECT_EQ(platform::ui::QuitCode(), 0);
        EXPECT_TRUE(sim_->Trace("set_feature").empty()) << "no query reaches a key";
        EXPECT_TRUE(sim_->Trace("get_feature").empty());
    }
}

// Without a display: the message box that comes instead of the dialog is the picture,
// and the diagnostic closes it, so the program ends in time.
TEST_F(InspectionDialog, TheScreenshotDiagnosticPicturesTheNoKeyMessageAndEndsTheProgram)
{
    Serve(0);
    TempFolder files;
    ExpectTheScreenshotDiagnosticEndsTheStart([] { return theApp.InitInstance(); }, files.File("shot.png"), 100, 60);
}

TEST_F(InspectionDialog, TheDialogIsBuiltFromItsTemplate)
{
    Serve(1);
    CTESTDlg dialog;
    uitest::RunModal(dialog, [&] {
        QDialog* window = dialog.Window();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumo检查工具"));
        EXPECT_FALSE(window->windowIcon().isNull());
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECK_KEY), "检查Lumo锁");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_DOWNLOAD_HINT), "不同的下载密钥对应不同的下载码");
        const std::vector<QString> labels = uitest::LabelTexts(window);
        for (const char* text :
             {"锁ID号：", "锁版本号：", "锁功能号：", "是否Lumo锁：", "下载码：", "锁芯片ID：", "锁COS核心："})
            EXPECT_NE(std::find(labels.begin(), labels.end(), QString::fromUtf8(text)), labels.end()) << text;
        for (int id : kAnswerEdits)
            EXPECT_TRUE(uitest::Edit(dialog, id)->isReadOnly()) << id;

        // Colours: the answers blue, the hint 0xFF901E, other labels as they come.
        for (int id : {IDC_ID, IDC_VERSION, IDC_FUNC_VER, IDC_CHIP_ID, IDC_COS})
            EXPECT_EQ(dialog.ControlTextColor(id), 0xFF0000u) << id;
        EXPECT_EQ(dialog.ControlTextColor(IDC_DOWNLOAD_HINT), 0xFF901Eu);
        EXPECT_EQ(dialog.GetDlgItem(IDC_DOWNLOAD_HINT)->palette().color(QPalette::WindowText), QColor(30, 144, 255));
        EXPECT_NE(dialog.ControlTextColor(IDC_ID_LABEL), 0xFF0000u);

        // Tab order is template order, the read-only edits included, and round again.
        const std::vector<QWidget*> tabStops = uitest::TabStops(dialog.GetDlgItem(IDC_CHECK_KEY), 9);
        std::vector<QWidget*> expected;
        for (int id : {IDC_CHECK_KEY, IDC_ID, IDC_VERSION, IDC_FUNC_VER, IDC_KEY_STATE, IDC_DOWNLOAD_CODE, IDC_CHIP_ID,
                       IDC_COS, IDC_CHECK_KEY})
            expected.push_back(dialog.GetDlgItem(id));
        EXPECT_EQ(tabStops, expected);
    });
}

TEST_F(InspectionDialog, TheKeyboardChecksAgainCopiesAnAnswerAndCloses)
{
    Serve(1);
    CTESTDlg dialog;
    const intptr_t result = uitest::RunModal(dialog, [&] {
        QDialog* window = dialog.Window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(window->focusWidget(), dialog.GetDlgItem(IDC_CHECK_KEY)) << "the first tab stop has the focus";

        // Enter presses the focused button: a second check.
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        Bytes twice = kSixQueries;
        twice.insert(twice.end(), kSixQueries.begin(), kSixQueries.end());
        EXPECT_EQ(Commands(), twice);

        // Tab reaches the read-only ID edit, whose text can be selected and copied.
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QWidget* idEdit = dialog.GetDlgItem(IDC_ID);
        ASSERT_EQ(window->focusWidget(), idEdit);
        QApplication::clipboard()->clear();
        QTest::keyClick(idEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(idEdit, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1000000020000000");

        // Enter in an edit is the dialog's OK: it closes.
        QTest::keyClick(idEdit, Qt::Key_Return);
    });
    EXPECT_EQ(result, platform::ui::IDOK_BUTTON);
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
}

TEST_F(InspectionDialog, TheSystemMenuItemOpensTheAboutBox)
{
    Serve(1);
    CTESTDlg dialog;
    uitest::ExpectTheSystemMenuItemOpensTheAboutBox(dialog, {"关于 TEST(&A)...", "关于 TEST", "TEST 1.0 版"},
                                                    uitest::CloseAbout::PressEnter);
    EXPECT_EQ(Commands(), kSixQueries) << "the About box asks the key nothing";
}

}  // namespace
}  // namespace inspect::dialog::test
