// The dialog as it opens: its template, the chip ID of the one attached key or the
// message that explains why there is none, button 1003 later, the About box, and a
// program start through InitInstance.
#include "DialogFixture.h"

#include <platform/ui/testing/AboutBox.h>

#include <platform/ui/Resources.h>

#include <QTimer>

namespace update::dialog::test {
namespace {

// One start scenario: the number of keys served, a simulator scenario string, the message texts
// expected in order, whether the chip ID edit should show key 0's ID, and the command bytes
// expected.
struct StartCase {
    const char* name;
    int keys;
    const char* scenario;
    std::vector<std::string> messages;
    bool showsChipId;
    Bytes commands;  // what the keys received
};

TEST_F(DialogTest, StartShowsTheChipIdOfTheOneKeyOrSaysWhyNot)
{
    // In the unreadable case the chip-ID request (0x53) still reaches the one key before the read
    // fails, so the message carries a code and the commands are the same as for one good key.
    const StartCase cases[] = {
        {"no key", 0, "", {kNoKey}, false, {}},
        {"two keys", 2, "", {kSeveralKeys}, false, {}},
        {"one key", 1, "", {}, true, {0x53}},
        {"unreadable chip ID", 1, "0 no_marker", {"返回加密狗芯片唯一ID时错误,错误码为：-50"}, false, {0x53}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompts_.Clear();
        Serve(c.keys, c.scenario);
        // One scripted answer is queued for each message the case expects; UnexpectedPrompts is
        // checked afterwards.
        for (size_t i = 0; i < c.messages.size(); ++i)
            prompts_.AnswerNextMessageBox();
        CUpateLumoDataDlg dialog;
        bool shownBehindEveryBox = true;
        // Called at each message box. It stays true only if the dialog had a window and that
        // window was visible every time.
        prompts_.OnMessageBox([&](const RecordedMessageBox&) {
            shownBehindEveryBox = shownBehindEveryBox && dialog.Window() != nullptr && dialog.Window()->isVisible();
        });
        std::string chipIdShown;
        // The lambda runs while the dialog is modal and then ends it, which RunModal reports as
        // kEndedByTest. The edit is read inside the lambda, before the dialog closes.
        const intptr_t result = uitest::RunModal(dialog, [&] { chipIdShown = EditText(dialog, IDC_CHIP_ID); });
        // The hook is removed because it refers to dialog, which goes out of scope at the end of
        // the iteration.
        prompts_.OnMessageBox({});

        EXPECT_EQ(result, uitest::kEndedByTest) << "the dialog stays open";
        EXPECT_EQ(prompts_.MessageTexts(), c.messages);
        EXPECT_TRUE(shownBehindEveryBox) << "the dialog shows before its message";
        ExpectOnlyErrorBoxes();
        EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
        EXPECT_EQ(chipIdShown, c.showsChipId ? ChipIdOf(0) : "");
        // The member equals what the edit showed, so the value read went to the edit through
        // UpdateData(false).
        EXPECT_EQ(dialog.m_strChipId, chipIdShown);
        EXPECT_EQ(Commands(), c.commands);
    }
}

TEST_F(DialogTest, TheDialogIsBuiltFromItsTemplate)
{
    Serve(1);
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] {
        QDialog* window = dialog.Window();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumo远程更新数据工具"));
        EXPECT_FALSE(window->windowIcon().isNull());
        EXPECT_EQ(dialog.GetDlgItemText(IDC_BROWSE), "浏览...");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_GET_CHIP_ID), "获取加密狗唯一ID");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_UPDATE), "更新");
        EXPECT_EQ(EditText(dialog, IDC_FILE), "");
        EXPECT_EQ(dialog.m_status.GetWindowText(), "提示：用于远程更新加密狗中的数据");
        const std::vector<QString> labels = uitest::LabelTexts(window);
        EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("请选择要远程更新的数据文件：")),
                  labels.end());
        EXPECT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("加密狗芯片唯一ID：")), labels.end());
        // The status line is blue (COLORREF 0x00BBGGRR), the other controls keep their colours.
        EXPECT_EQ(dialog.ControlTextColor(IDC_STATUS), 0xFF0000u);
        // The same colour as the Qt widget sees it: COLORREF 0xFF0000 becomes RGB (0, 0, 255).
        EXPECT_EQ(dialog.GetDlgItem(IDC_STATUS)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_NE(dialog.ControlTextColor(IDC_CHIP_ID), 0xFF0000u);
        // Tab order is template order: 1001, 1002, 1003, 1000, 1004, and round again.
        const std::vector<QWidget*> tabStops = uitest::TabStops(dialog.GetDlgItem(IDC_FILE), 6);
        // Six stops, starting at the file edit: five controls, then the file edit again, which
        // shows that the order wraps round.
        EXPECT_EQ(tabStops, (std::vector<QWidget*>{dialog.GetDlgItem(IDC_FILE), dialog.GetDlgItem(IDC_BROWSE),
                                                   dialog.GetDlgItem(IDC_GET_CHIP_ID), dialog.GetDlgItem(IDC_CHIP_ID),
                                                   dialog.GetDlgItem(IDC_UPDATE), dialog.GetDlgItem(IDC_FILE)}));
    });
}

TEST_F(DialogTest, Button1003ReadsTheKeyPluggedInLater)
{
    Serve(0);
    prompts_.AnswerNextMessageBox();
    CUpateLumoDataDlg dialog;
    uitest::RunModal(dialog, [&] {
        EXPECT_EQ(EditText(dialog, IDC_CHIP_ID), "");
        // Replacing the simulator while the dialog is open acts as plugging a key in; the dialog
        // itself is not reopened.
        Serve(1);
        Click(dialog, IDC_GET_CHIP_ID);
        EXPECT_EQ(EditText(dialog, IDC_CHIP_ID), ChipIdOf(0));
        EXPECT_EQ(Commands(0), (Bytes{0x53}));

        // A second key: the message, and the chip ID shown stays.
        const std::string shown = ChipIdOf(0);
        Serve(2);
        prompts_.AnswerNextMessageBox();
        Click(dialog, IDC_GET_CHIP_ID);
        EXPECT_EQ(EditText(dialog, IDC_CHIP_ID), shown);
        // Empty because Serve(2) started a new trace, and with two keys answering nothing was sent
        // to either.
        EXPECT_TRUE(Commands().empty());
        EXPECT_TRUE(dialog.Window()->isVisible());
    });
    EXPECT_EQ(prompts_.MessageTexts(), (std::vector<std::string>{kNoKey, kSeveralKeys}));
    ExpectOnlyErrorBoxes();
    EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
}

TEST_F(DialogTest, TheSystemMenuItemOpensTheAboutBox)
{
    Serve(1);
    CUpateLumoDataDlg dialog;
    uitest::ExpectTheSystemMenuItemOpensTheAboutBox(
        dialog, {"关于 UpateLumoData(&A)...", "关于 UpateLumoData", "UpateLumoData，1.0 版"},
        uitest::CloseAbout::ClickOk);
    EXPECT_EQ(platform::ui::LoadString(platform::ui::IDS_ABOUTBOX), "关于 UpateLumoData(&A)...");
}

TEST_F(DialogTest, TheProgramShowsTheDialogAndEndsWhenItCloses)
{
    Serve(1);
    std::string chipIdShown;
    // Created with new and freed by deleteLater inside its own slot, because InitInstance blocks
    // in the modal loop until Escape closes the dialog.
    auto* watch = new QTimer;
    watch->setInterval(10);
    // Polls every 10 ms until theApp has a visible main window. Only then does it read the chip ID
    // and send Escape, which ends the modal dialog.
    QObject::connect(watch, &QTimer::timeout, [&, watch] {
        if (theApp.m_pMainWnd == nullptr || theApp.m_pMainWnd->Window() == nullptr ||
            !theApp.m_pMainWnd->Window()->isVisible())
            return;
        watch->stop();
        watch->deleteLater();
        chipIdShown = theApp.m_pMainWnd->GetDlgItemText(IDC_CHIP_ID);
        QTest::keyClick(theApp.m_pMainWnd->Window(), Qt::Key_Escape);
    });
    watch->start();
    // InitInstance returns only after the dialog has closed. It returns false so the program ends,
    // and m_pMainWnd is cleared by then.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(chipIdShown, ChipIdOf(0));
    EXPECT_EQ(theApp.RegistryKey(), "应用程序向导生成的本地应用程序");
    EXPECT_EQ(theApp.AppName(), "UpateLumoData");
}

}  // namespace
}  // namespace update::dialog::test

namespace update::dialog::test {
namespace {

// The program's screenshot diagnostic (LUMO_SCREENSHOT): a picture once the dialog
// shows, with a message box in front as well, and the program ends by itself.
TEST_F(DialogTest, TheScreenshotDiagnosticSavesAPictureAndEndsTheProgram)
{
    // With one key the dialog shows alone; with none, the no-key message box is in front of it as
    // well.
    for (int keys : {1, 0}) {
        SCOPED_TRACE(keys);
        prompts_.Clear();
        Serve(keys);
        ExpectTheScreenshotDiagnosticEndsTheStart([] { return theApp.InitInstance(); },
                                                  files_.File("shot-" + std::to_string(keys) + ".png"), 300, 150);
    }
}

}  // namespace
}  // namespace update::dialog::test
