// The real prompts: a Qt message box with the caption, text, icon and buttons asked
// for, owned by the window in front; answered here by pressing its button.
#include "DemoDialog.h"

#include <platform/ui/QtPrompts.h>
#include <platform/ui/WaitCursor.h>
#include <platform/ui/testing/Modal.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace platform::ui;

// Each case maps a style to a QMessageBox icon and button set, presses one button and expects the
// matching ID answer.
TEST(QtPrompts, MessageBoxShowsWhatTheStyleAsksAndAnswersTheButtonPressed)
{
    struct Case {
        UINT type;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press;
        int answer;
        int buttonCount;
    };
    const Case cases[] = {
        {MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, IDOK, 1},
        {MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok, IDOK, 1},
        {MB_OK, QMessageBox::NoIcon, QMessageBox::Ok, IDOK, 1},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::No, IDNO, 2},
    };
    for (const Case& c : cases) {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // The callback is registered before MessageBox because the box is modal, and the call
        // returns only after the callback presses a button.
        uitest::WhenModalOpens([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // The button count tells Ok alone apart from the Yes/No pair.
            buttons = static_cast<int>(box->buttons().size());
            QTest::mouseClick(box->button(c.press), Qt::LeftButton);
        });
        EXPECT_EQ(QtPrompts::Instance().MessageBox("已成功对加密狗进行了更新。", "UpateLumoData", c.type), c.answer);
        EXPECT_EQ(title, QStringLiteral("UpateLumoData"));
        EXPECT_EQ(text, QStringLiteral("已成功对加密狗进行了更新。"));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttonCount);
    }
}

// CWaitCursor sets a wait override cursor; while the box shows the cursor is the arrow, and the
// wait cursor returns once the box closes.
TEST(QtPrompts, ABoxOverAWaitCursorShowsTheArrowAndTheDialogOwnsIt)
{
    // This test has no fixture, so it clears any pending quit itself before running a dialog.
    ResetQuit();
    demo::CDemoDlg dialog;
    uitest::RunModal(dialog, [&] {
        CWaitCursor wait;
        QWidget* owner = nullptr;
        Qt::CursorShape shape = Qt::WaitCursor;
        uitest::WhenModalOpens([&](QWidget* box) {
            owner = box->parentWidget();
            shape = QApplication::overrideCursor()->shape();
            // Closing the box without a button press still answers IDOK for an error box that has
            // only OK.
            box->close();
        });
        EXPECT_EQ(QtPrompts::Instance().MessageBox("x", "y", MB_ICONERROR), IDOK);
        // The box is parented to the dialog that was in front when it opened.
        EXPECT_EQ(owner, dialog.Window());
        EXPECT_EQ(shape, Qt::ArrowCursor);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    });
}

// Standard buttons carry the program's Chinese labels, with the Yes and No mnemonics.
TEST(QtPrompts, StandardButtonsSpeakTheProgramsLanguage)
{
    struct Case {
        UINT type;
        QMessageBox::StandardButton button;
        QString text;
    };
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, QStringLiteral("确定")},
        {MB_OKCANCEL, QMessageBox::Cancel, QStringLiteral("取消")},
        {MB_YESNO, QMessageBox::Yes, QStringLiteral("是(&Y)")},
        {MB_YESNO, QMessageBox::No, QStringLiteral("否(&N)")},
    };
    for (const Case& c : cases) {
        QString shown;
        uitest::WhenModalOpens([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            shown = box->button(c.button)->text();
            // Only the label is checked; closing ends the box and its answer is ignored.
            box->close();
        });
        QtPrompts::Instance().MessageBox("x", "y", c.type);
        EXPECT_EQ(shown, c.text) << shown.toStdString();
    }
}
