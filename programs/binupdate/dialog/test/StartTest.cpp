// The dialog as it opens: its template, the fields from Setting.ini beside the
// program, the focus and tab order, the choice of a BIN file, the About box, and a
// program start through InitInstance.
#include "DialogFixture.h"

#include <platform/ui/testing/AboutBox.h>
#include <platform/ui/testing/BrowseRequest.h>

#include <platform/ansi.h>
#include <platform/ui/Resources.h>

#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace binupdate::dialog::test {
namespace {

// The 20-character code is cut to its first 16 ANSI bytes, "0123456789ABCDEF", and the GBK path
// comes back as the UTF-8 path files_ gave.
TEST_F(BinUpdateDialogTest, TheDialogOpensWithTheFieldsOfSettingIniAndTheFocusOnTheBinPath)
{
    Serve(1);
    const std::string path = files_.File("固件 1.bin");
    // A code of 20 characters, a path written in GBK.
    settings_.Write("[Auth]\r\nVerCode=0123456789ABCDEF0123\r\nBinFile=" + platform::ansi::ToAnsi(path) + "\r\n");
    CLumoRemoteAuthToolDlg dialog;
    uitest::RunModal(dialog, [&] {
        QDialog* window = dialog.Window();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("LumoRemoteAuthTool"));
        EXPECT_EQ(EditText(dialog, IDC_VER_CODE), "0123456789ABCDEF");
        EXPECT_EQ(EditText(dialog, IDC_BIN_FILE), path);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_BROWSE), "浏览...");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_UPDATE), "更新");
        const std::vector<QString> labels = uitest::LabelTexts(window);
        // Labels are found by text rather than id, because both share IDC_STATIC.
        for (const QString& text :
             {QStringLiteral("请输入验证码，以核对正确的加密狗："), QStringLiteral("请选择要远程更新的BIN文件：")})
            EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text.toStdString();
        // Checks every push button in the window, since the template makes neither of them the
        // default.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            EXPECT_FALSE(button->isDefault()) << "neither button is the default";

        // The focus starts on edit 1001 because it comes first in template order, even though edit
        // 1000 sits beside the first label.
        EXPECT_EQ(window->focusWidget(), dialog.GetDlgItem(IDC_BIN_FILE));
        // Tab order is template order: 1001, 1002, 1003, 1000, and round again.
        const std::vector<QWidget*> tabStops = uitest::TabStops(dialog.GetDlgItem(IDC_BIN_FILE), 5);
        // Five steps from edit 1001 return to it on the fifth, so the cycle holds exactly these
        // four stops.
        EXPECT_EQ(tabStops, (std::vector<QWidget*>{dialog.GetDlgItem(IDC_BIN_FILE), dialog.GetDlgItem(IDC_BROWSE),
                                                   dialog.GetDlgItem(IDC_UPDATE), dialog.GetDlgItem(IDC_VER_CODE),
                                                   dialog.GetDlgItem(IDC_BIN_FILE)}));
    });
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
    EXPECT_TRUE(Commands(0).empty()) << "the dialog's start sends nothing to the key";
}

// The fixture removed Setting.ini, so ReadAuthSettings reads a missing file and gives two empty
// texts.
TEST_F(BinUpdateDialogTest, WithoutSettingIniBothFieldsStartEmpty)
{
    Serve(1);
    CLumoRemoteAuthToolDlg dialog;
    uitest::RunModal(dialog, [&] {
        EXPECT_EQ(EditText(dialog, IDC_VER_CODE), "");
        EXPECT_EQ(EditText(dialog, IDC_BIN_FILE), "");
    });
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
}

TEST_F(BinUpdateDialogTest, BrowsePutsTheChosenFileIntoTheEditAndCancelChangesNothing)
{
    Serve(1);
    const std::string chosen = files_.File("键 1.bin");
    // The scripted answers are used in order: the first Browse gets the chosen file, and the
    // second is cancelled.
    prompts_.ChooseNextFile(chosen);
    prompts_.CancelNextFileDialog();
    CLumoRemoteAuthToolDlg dialog;
    uitest::RunModal(dialog, [&] {
        Type(dialog, IDC_VER_CODE, "typed");
        Click(dialog, IDC_BROWSE);
        EXPECT_EQ(EditText(dialog, IDC_BIN_FILE), chosen);
        // The typed code survives, which shows the edits are read into the members before the
        // chosen path is written back.
        EXPECT_EQ(dialog.m_strVerCode, "typed") << "taken from the edit before the choice";
        Type(dialog, IDC_BIN_FILE, "kept");
        Click(dialog, IDC_BROWSE);
        // Cancel leaves the text typed over the earlier choice.
        EXPECT_EQ(EditText(dialog, IDC_BIN_FILE), "kept");
    });
    const std::vector<platform::ui::RecordedFileDialog> dialogs = prompts_.FileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    const platform::ui::OpenFileRequest& request = dialogs[0].request;
    // The filter is checked as its two NUL-separated parts: the description, then the patterns.
    uitest::ExpectBrowseRequest(request, "请选择要更新的文件...", {"Bin Files (*.bin)", "*.bin;"});
    EXPECT_EQ(prompts_.UnexpectedPrompts(), 0u);
    EXPECT_TRUE(Commands(0).empty());
}

TEST_F(BinUpdateDialogTest, TheSystemMenuItemOpensTheAboutBox)
{
    Serve(1);
    CLumoRemoteAuthToolDlg dialog;
    uitest::ExpectTheSystemMenuItemOpensTheAboutBox(
        dialog, {"关于 LumoRemoteAuthTool(&A)...", "关于 LumoRemoteAuthTool", "LumoRemoteAuthTool 1.0 版"},
        uitest::CloseAbout::ClickOk);
}

// The program: InitInstance shows the dialog and returns false once it closes; Enter
// in an edit and Esc both close it.
TEST_F(BinUpdateDialogTest, TheProgramEndsWhenEnterOrEscClosesTheDialog)
{
    Serve(1);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // InitInstance blocks in the modal loop, so this timer polls every 10 ms until the main
        // window is visible, then sends the key once.
        auto* watch = new QTimer;
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, [watch, key] {
            if (theApp.m_pMainWnd == nullptr || theApp.m_pMainWnd->Window() == nullptr ||
                !theApp.m_pMainWnd->Window()->isVisible())
                return;
            watch->stop();
            // deleteLater is used rather than delete because the timer is still inside its own
            // timeout slot.
            watch->deleteLater();
            // The key goes to edit 1000, so Return is pressed inside an edit.
            QTest::keyClick(theApp.m_pMainWnd->GetDlgItem(IDC_VER_CODE), key);
        });
        watch->start();
        EXPECT_FALSE(theApp.InitInstance());
        // m_pMainWnd is null again after the dialog closes, which lets the next pass's timer wait
        // for the new window.
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    }
    // These come from SetRegistryKey in InitInstance and from the CWinApp constructor's argument.
    EXPECT_EQ(theApp.RegistryKey(), "应用程序向导生成的本地应用程序");
    EXPECT_EQ(theApp.AppName(), "LumoRemoteAuthTool");
    EXPECT_TRUE(prompts_.MessageBoxes().empty());
    EXPECT_TRUE(Commands(0).empty());
}

}  // namespace
}  // namespace binupdate::dialog::test
