// The template dialog: geometry from dialog units, data exchange, the message map,
// colours, Enter and Esc, the About box on the context menu, a posted quit.
#include "DemoDialog.h"

#include <platform/ui/Fonts.h>
#include <platform/ui/ScriptedPrompts.h>
#include <platform/ui/testing/Modal.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Looks up a control by id and narrows it with qobject_cast, which yields nullptr when the control
// with that id is some other kind of widget.
QLineEdit* Edit(CDialog& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
QPushButton* Button(CDialog& dialog, int id) { return qobject_cast<QPushButton*>(dialog.GetDlgItem(id)); }

// Each fixture test runs with the scripted prompts installed, so message boxes and file dialogs
// are recorded and answered from its queue instead of being shown.
class DialogTest : public ::testing::Test {
protected:
    // A quit posted by one test, as the quitting dialog below does, would otherwise still be
    // flagged when the next dialog starts; clearing it before and after keeps each test
    // independent.
    void SetUp() override { ResetQuit(); }
    void TearDown() override { ResetQuit(); }
    // prompts is declared before scope, so it is built first and destroyed last, outliving the
    // scope that points the prompt service at it.
    ScriptedPrompts prompts;
    ScopedPrompts scope{prompts};
};

}  // namespace

TEST(DialogUnits, ConvertEdgesWithThePlatformRounding)
{
    struct Case {
        int x, y, cx, cy;
        DialogBaseUnits base;
        PixelRect expected;
    };
    // Each edge converts on its own: x times base.x over 4, y times base.y over 8, rounded; width
    // and height are then right minus left and bottom minus top. In the last case 49*17/8 =
    // 104.125 gives 104 and the bottom 69*17/8 = 146.625 gives 147, so the height is 43, not
    // 20*17/8 = 42.5 rounded.
    const Case cases[] = {
        {14, 51, 232, 15, {6, 13}, {21, 83, 348, 24}},  // 51*13/8 = 82.875, 66*13/8 = 107.25
        {0, 0, 335, 135, {6, 13}, {0, 0, 503, 219}},    // 502.5 rounds away from zero
        {1, 1, 1, 1, {7, 16}, {2, 2, 2, 2}},            // edges 1.75 -> 2 and 3.5 -> 4
        {260, 49, 68, 20, {8, 17}, {520, 104, 136, 43}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, c.base), c.expected) << c.x << "," << c.y;
}

TEST_F(DialogTest, ControlsSitWhereTheirDialogUnitsPutThemInTheDialogFont)
{
    demo::CDemoDlg dialog;
    uitest::RunModal(dialog, [&] {
        QFontMetrics metrics(dialog.Window()->font());
        int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // letters/26 is twice the mean width of the 52 letters; adding one and halving rounds that
        // mean to the nearest pixel, so 312 pixels give 12 and then 6.
        DialogBaseUnits base{(letters / 26 + 1) / 2, metrics.height()};
        // Lower bounds on the units keep a degenerate font from letting the geometry checks below
        // pass with tiny or zero sizes.
        ASSERT_GT(base.x, 2);
        ASSERT_GT(base.y, 8);
        // Only the horizontal unit is compared with the library's BaseUnitsOf; the vertical unit
        // used below is the font's line height.
        EXPECT_EQ(BaseUnitsOf(dialog.Window()->font()).x, base.x);

        // The demo template's client area is 335 by 135 dialog units, and the window's size must
        // equal that rectangle exactly.
        PixelRect client = DialogUnitsToPixels(0, 0, 335, 135, base);
        EXPECT_EQ(dialog.Window()->size(), QSize(client.width, client.height));
        for (const ControlTemplate& control : demo::DemoTemplate().controls) {
            // Labels carry IDC_STATIC instead of an id of their own, so they cannot be looked up
            // one by one and are skipped.
            if (control.id == IDC_STATIC)
                continue;
            PixelRect rect = DialogUnitsToPixels(control.x, control.y, control.cx, control.cy, base);
            // The expected QRect is built from the same converted edges, so a control off by one
            // pixel on any edge fails with its id in the message.
            EXPECT_EQ(dialog.GetDlgItem(control.id)->geometry(), QRect(rect.x, rect.y, rect.width, rect.height))
                << control.id;
        }
        EXPECT_EQ(dialog.Window()->windowTitle(), QStringLiteral("演示对话框"));
        EXPECT_FALSE(dialog.Window()->windowIcon().isNull());
        // Tab order is template order: edit 1001 first, then 1002, 1000, 1003, 1004, 1005.
        EXPECT_EQ(QApplication::focusWidget() == nullptr ? dialog.Window()->focusWidget() : QApplication::focusWidget(),
                  dialog.GetDlgItem(demo::IDC_FILE));
        // The focus chain follows the template's order, not the numeric ids: file edit, browse
        // button, then name edit.
        QWidget* next = dialog.GetDlgItem(demo::IDC_FILE)->nextInFocusChain();
        EXPECT_EQ(next, dialog.GetDlgItem(demo::IDC_BROWSE));
        EXPECT_EQ(next->nextInFocusChain(), dialog.GetDlgItem(demo::IDC_NAME));
    });
}

TEST_F(DialogTest, DataExchangeRoundTripsTextAndDecimalIntegers)
{
    demo::CDemoDlg dialog;
    // Members set before the dialog runs are what OnInitDialog shows; the Chinese name checks that
    // text survives the trip from UTF-8 into the edit.
    dialog.m_strName = "锁芯片";
    dialog.m_nCount = -17;
    uitest::RunModal(dialog, [&] {
        // OnInitDialog put the members into the controls.
        EXPECT_EQ(Edit(dialog, demo::IDC_NAME)->text(), QStringLiteral("锁芯片"));
        EXPECT_EQ(Edit(dialog, demo::IDC_COUNT)->text(), QStringLiteral("-17"));
        EXPECT_EQ(dialog.m_status.GetWindowText(), "提示：用于远程更新加密狗中的数据");

        Edit(dialog, demo::IDC_NAME)->setText(QStringLiteral("新的名字"));
        Edit(dialog, demo::IDC_FILE)->setText(QStringLiteral("/tmp/更新.dat"));
        // Surrounding spaces and a plus sign are accepted, and 2147483647, the int32 maximum, is
        // the largest value that still parses.
        Edit(dialog, demo::IDC_COUNT)->setText(QStringLiteral("  +2147483647 "));
        EXPECT_TRUE(dialog.UpdateData(true));
        EXPECT_EQ(dialog.m_strName, "新的名字");
        EXPECT_EQ(dialog.m_strFile, "/tmp/更新.dat");
        EXPECT_EQ(dialog.m_nCount, 2147483647);

        dialog.m_nCount = 5;
        // Each input is refused and leaves the member at 5: trailing letters, empty text, one past
        // either end of int32, a hex prefix and an inner space; only plain decimal within range is
        // taken.
        for (const char* bad : {"12x", "", "2147483648", "-2147483649", "0x10", "1 2"}) {
            Edit(dialog, demo::IDC_COUNT)->setText(QString::fromUtf8(bad));
            EXPECT_FALSE(dialog.UpdateData(true)) << bad;
            EXPECT_EQ(dialog.m_nCount, 5) << bad;
        }
        // One warning box per refused exchange and none for the successful one, hence exactly six.
        std::vector<RecordedMessageBox> boxes = prompts.MessageBoxes();
        ASSERT_EQ(boxes.size(), 6u);
        EXPECT_EQ(boxes[0].text, "请输入一个整数。");
        // No application object exists in this test, so the caption falls back to the executable's
        // name.
        EXPECT_EQ(boxes[0].caption, "ui_test");
        EXPECT_EQ(boxes[0].icon, PromptIcon::Warning);

        dialog.m_strName = "回来";
        dialog.m_nCount = 0;
        // UpdateData(false) runs the exchange the other way, writing members into the controls; 0
        // is shown as "0", not left blank.
        EXPECT_TRUE(dialog.UpdateData(false));
        EXPECT_EQ(Edit(dialog, demo::IDC_NAME)->text(), QStringLiteral("回来"));
        EXPECT_EQ(Edit(dialog, demo::IDC_COUNT)->text(), QStringLiteral("0"));
    });
}

TEST_F(DialogTest, ButtonClicksReachTheirMappedHandlersOnly)
{
    demo::CDemoDlg dialog;
    intptr_t result = uitest::RunModal(dialog, [&] {
        QTest::mouseClick(Button(dialog, demo::IDC_GO), Qt::LeftButton);
        QTest::mouseClick(Button(dialog, demo::IDC_SPARE), Qt::LeftButton);  // not mapped: nothing runs
        EXPECT_TRUE(dialog.Window()->isVisible());
        // The click on Go changed the status text, and the unmapped button did not close the
        // dialog.
        EXPECT_EQ(dialog.m_status.GetWindowText(), "正在更新……");
        // OnCommand reports whether the id is in the message map: 9999 is not and runs nothing,
        // while IDC_GO runs OnGo a second time.
        EXPECT_FALSE(dialog.OnCommand(9999));
        EXPECT_TRUE(dialog.OnCommand(demo::IDC_GO));
    });
    // Neither button ends the dialog, so RunModal returns kEndedByTest, meaning the lambda
    // finished with the dialog still open.
    EXPECT_EQ(result, uitest::kEndedByTest);
    // calls lists handlers in order: init from OnInitDialog, then go from the click and from the
    // direct OnCommand, with nothing for the unmapped button.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "go", "go"}));
}

TEST_F(DialogTest, BrowseRecordsTheOpenFileRequestAndTakesTheChosenPath)
{
    demo::CDemoDlg dialog;
    // Answers queue in order: the first Browse gets this path, the second is cancelled.
    prompts.ChooseNextFile("/data/key 1.dat");
    prompts.CancelNextFileDialog();
    uitest::RunModal(dialog, [&] {
        Edit(dialog, demo::IDC_NAME)->setText(QStringLiteral("typed"));
        // After a file is chosen the edit shows the path and the members hold the fields, so
        // m_strName picks up the typed text.
        QTest::mouseClick(Button(dialog, demo::IDC_BROWSE), Qt::LeftButton);
        EXPECT_EQ(Edit(dialog, demo::IDC_FILE)->text(), QStringLiteral("/data/key 1.dat"));
        EXPECT_EQ(dialog.m_strName, "typed");  // the exchange before the choice took the typed text

        Edit(dialog, demo::IDC_FILE)->setText(QStringLiteral("kept"));
        QTest::mouseClick(Button(dialog, demo::IDC_BROWSE), Qt::LeftButton);  // cancelled: nothing changes
        EXPECT_EQ(Edit(dialog, demo::IDC_FILE)->text(), QStringLiteral("kept"));
        // On cancel no exchange runs, so m_strFile keeps the first choice even though the edit now
        // reads kept.
        EXPECT_EQ(dialog.m_strFile, "/data/key 1.dat");
    });
    std::vector<RecordedFileDialog> dialogs = prompts.FileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    // The recorded request carries the title, a single filter pair, filter index 1, the explorer
    // and must-exist flags and a 520-byte path buffer.
    EXPECT_EQ(dialogs[0].request.title, "请选择要更新的DATA文件...");
    EXPECT_EQ(dialogs[0].request.filters, (std::vector<FileFilter>{{"DATA Files (*.dat)", "*.dat;"}}));
    EXPECT_EQ(dialogs[0].request.filterIndex, 1u);
    EXPECT_EQ(dialogs[0].request.flags, OFN_EXPLORER | OFN_FILEMUSTEXIST);
    EXPECT_EQ(dialogs[0].request.pathBufferSize, 520u);
    // Both file dialogs were scripted and no message box appeared, so nothing counts as
    // unexpected.
    EXPECT_EQ(prompts.UnexpectedPrompts(), 0u);
}

TEST_F(DialogTest, OnCtlColorSetsTextColoursByControlId)
{
    demo::CDemoDlg dialog;
    uitest::RunModal(dialog, [&] {
        QWidget* status = dialog.GetDlgItem(demo::IDC_STATUS);
        QWidget* name = dialog.GetDlgItem(demo::IDC_NAME);
        QWidget* file = dialog.GetDlgItem(demo::IDC_FILE);
        // IDC_FILE gets no colour of its own, so its palette keeps the style's default, read here
        // to compare against what ControlTextColor reports.
        QColor fileDefault = file->palette().color(QPalette::Text);
        // COLORREF 0x00BBGGRR: 0xFF0000 is blue, 0xFF901E is red 30, green 144, blue 255.
        EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(name->palette().color(QPalette::Text), QColor(30, 144, 255));
        // ControlTextColor returns a COLORREF, so the default Qt colour is packed with RGB for the
        // comparison.
        EXPECT_EQ(dialog.ControlTextColor(demo::IDC_FILE),
                  RGB(static_cast<BYTE>(fileDefault.red()), static_cast<BYTE>(fileDefault.green()),
                      static_cast<BYTE>(fileDefault.blue())));
        // The colour follows the dialog's state at the next paint.
        dialog.m_bStateOk = false;
        // repaint paints at once, which runs OnCtlColor again with m_bStateOk false and turns the
        // status text red.
        status->repaint();
        EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // In COLORREF order 0x0000FF is red.
        EXPECT_EQ(dialog.ControlTextColor(demo::IDC_STATUS), 0x0000FFu);
        dialog.m_bStateOk = true;
        // RefreshControlColors re-applies the colours without waiting for a paint, bringing the
        // status back to blue.
        dialog.RefreshControlColors();
        EXPECT_EQ(dialog.ControlTextColor(demo::IDC_STATUS), 0xFF0000u);
    });
}

TEST_F(DialogTest, EscapeAndTheCloseBoxCancel)
{
    {
        demo::CDemoDlg dialog;
        // Escape pressed in an edit ends the dialog with IDCANCEL_BUTTON, the same code the close
        // box gives below.
        EXPECT_EQ(uitest::RunModal(dialog, [&] { QTest::keyClick(dialog.GetDlgItem(demo::IDC_NAME), Qt::Key_Escape); }),
                  IDCANCEL_BUTTON);
    }
    {
        demo::CDemoDlg dialog;
        EXPECT_EQ(uitest::RunModal(dialog, [&] { dialog.Window()->close(); }), IDCANCEL_BUTTON);
    }
}

TEST_F(DialogTest, EnterInAnEditClosesWithOkAndTakesTheFields)
{
    demo::CDemoDlg dialog;
    intptr_t result = uitest::RunModal(dialog, [&] {
        Edit(dialog, demo::IDC_NAME)->setText(QStringLiteral("entered"));
        Edit(dialog, demo::IDC_NAME)->setFocus();
        // Return in an edit takes the default OK path, which exchanges the fields before closing,
        // so m_strName holds the typed text after RunModal returns.
        QTest::keyClick(Edit(dialog, demo::IDC_NAME), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strName, "entered");
}

TEST_F(DialogTest, EnterOnAFocusedButtonPressesItAndTheDialogStays)
{
    demo::CDemoDlg dialog;
    intptr_t result = uitest::RunModal(dialog, [&] {
        Button(dialog, demo::IDC_GO)->setFocus();
        // Return on a focused push button presses that button instead of OK: OnGo runs and the
        // dialog stays.
        QTest::keyClick(Button(dialog, demo::IDC_GO), Qt::Key_Return);
        EXPECT_TRUE(dialog.Window()->isVisible());
    });
    EXPECT_EQ(result, uitest::kEndedByTest);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "go"}));
}

TEST_F(DialogTest, EnterWithAnInvalidFieldKeepsTheDialogOpen)
{
    demo::CDemoDlg dialog;
    intptr_t result = uitest::RunModal(dialog, [&] {
        Edit(dialog, demo::IDC_COUNT)->setText(QStringLiteral("abc"));
        // The OK path refuses the bad count with a warning and leaves the dialog open; Return in
        // the name edit still validates every field.
        QTest::keyClick(Edit(dialog, demo::IDC_NAME), Qt::Key_Return);
        EXPECT_TRUE(dialog.Window()->isVisible());
    });
    EXPECT_EQ(result, uitest::kEndedByTest);
    // Exactly one prompt appears, the refusal.
    EXPECT_EQ(prompts.MessageTexts(), (std::vector<std::string>{"请输入一个整数。"}));
}

TEST_F(DialogTest, TheContextMenuOffersTheAboutItemThatOpensTheAboutBox)
{
    demo::CDemoDlg dialog;
    uitest::RunModal(dialog, [&] {
        // The system menu gets a separator and then the About item, whose data holds IDM_ABOUTBOX
        // for OnSysCommand to match.
        QMenu* menu = dialog.GetSystemMenu()->Menu();
        ASSERT_NE(menu, nullptr);
        QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_TRUE(actions[0]->isSeparator());
        EXPECT_EQ(actions[1]->text(), QStringLiteral("关于 Demo(&A)..."));
        EXPECT_EQ(actions[1]->data().toUInt(), demo::IDM_ABOUTBOX);

        // A right click on the dialog shows that menu.
        bool menuShown = false;
        // This timer can fire only inside the event loop the menu runs while it is shown, so it
        // records the menu as visible and closes it, letting sendEvent return.
        QTimer::singleShot(0, [&] {
            menuShown = menu->isVisible();
            menu->close();
        });
        // A right click reaches the dialog as a context-menu event at (5, 5), given in both client
        // and global coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog.Window()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(dialog.Window(), &event);
        EXPECT_TRUE(menuShown);

        // Choosing the item opens the About box modally; its OK button closes it.
        QString aboutTitle;
        bool hasIcon = false;
        // Registered before the trigger because the About box runs modally and blocks; the
        // callback reads its title and icon and presses its OK button.
        uitest::WhenModalOpens([&](QWidget* about) {
            aboutTitle = about->windowTitle();
            for (QLabel* label : about->findChildren<QLabel*>())
                hasIcon = hasIcon || !label->pixmap().isNull();
            for (QPushButton* button : about->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("确定"))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        // Triggering the action goes through OnSysCommand, which runs the About box and stores its
        // end code in aboutResult.
        actions[1]->trigger();
        EXPECT_EQ(aboutTitle, QStringLiteral("关于 Demo"));
        EXPECT_TRUE(hasIcon);
        // Pressing OK ends only the About box; the main dialog stays open.
        EXPECT_TRUE(dialog.Window()->isVisible());
    });
    EXPECT_EQ(dialog.aboutResult, IDOK);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "about"}));
}

namespace {

// OnInitDialog posts a quit after the normal setup, so the quit is pending before the modal loop
// would start.
class QuittingDialog : public demo::CDemoDlg {
protected:
    bool OnInitDialog() override
    {
        CDemoDlg::OnInitDialog();
        PostQuitMessage(0);
        return true;
    }
};

}  // namespace

TEST_F(DialogTest, AQuitPostedDuringStartEndsTheDialogBeforeItsLoop)
{
    QuittingDialog dialog;
    bool loopRan = false;
    intptr_t result = uitest::RunModal(dialog, [&] { loopRan = true; });
    // A pending quit makes RunModal end with -1 without running the lambda or showing the window,
    // and the quit stays flagged with code 0.
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(loopRan);
    EXPECT_FALSE(dialog.Window()->isVisible());
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(QuitCode(), 0);
    QApplication::processEvents();  // the posted exit finds no loop to end
}

namespace {

// InitInstance sets up like a generated program, runs the dialog as the main window and returns
// false, which makes AfxWinMain end the program.
class ShowingApp : public demo::CDemoApp {
public:
    bool InitInstance() override
    {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        AfxEnableControlContainer();
        SetRegistryKey("应用程序向导生成的本地应用程序");
        demo::CDemoDlg dialog;
        // m_pMainWnd points at a dialog on this stack frame, so it is cleared before the frame
        // ends.
        m_pMainWnd = &dialog;
        result = uitest::RunModal(dialog, [&] { QTest::keyClick(dialog.GetDlgItem(demo::IDC_NAME), Qt::Key_Escape); });
        m_pMainWnd = nullptr;
        return false;
    }
    intptr_t result = 0;
};

}  // namespace

TEST_F(DialogTest, TheProgramEndsWhenInitInstanceReturnsFalse)
{
    ShowingApp app;
    char name[] = "Demo";
    char* argv[] = {name, nullptr};
    // With InitInstance returning false, AfxWinMain returns 0, and the dialog's Escape end code
    // reaches the test through result.
    EXPECT_EQ(AfxWinMain(1, argv), 0);
    EXPECT_EQ(app.result, IDCANCEL_BUTTON);
    EXPECT_EQ(app.RegistryKey(), "应用程序向导生成的本地应用程序");
}
