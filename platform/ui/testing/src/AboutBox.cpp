/*
 * Runs the dialog modally and checks the About box reached through its system menu. The menu must
 * hold a separator and then one item whose data is command 0x10. Triggering that item must open a
 * modal window; its title, its last non-empty label text and whether any label carries a pixmap
 * are captured, and the box is closed by Enter or by clicking its 确定 button. The captured values
 * are compared only after the modal run returns, so a box that never opened leaves them empty and
 * fails those checks.
 */
#include <platform/ui/testing/AboutBox.h>

#include <platform/ui/Dialog.h>
#include <platform/ui/testing/Modal.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace uitest {

void ExpectTheSystemMenuItemOpensTheAboutBox(platform::ui::CDialog& dialog, const AboutBoxTexts& expected,
                                             CloseAbout close)
{
    QString title, text;
    bool hasIcon = false;
    RunModal(dialog, [&] {
        QMenu* menu = dialog.GetSystemMenu()->Menu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_TRUE(actions[0]->isSeparator());
        EXPECT_EQ(actions[1]->text(), QString::fromStdString(expected.item));
        EXPECT_EQ(actions[1]->data().toUInt(), 0x0010u);
        // The watch is set up before trigger because trigger runs the About box's own loop, and
        // the polling timer must already be running to find the box and close it.
        WhenModalOpens([&](QWidget* about) {
            title = about->windowTitle();
            for (QLabel* label : about->findChildren<QLabel*>()) {
                hasIcon = hasIcon || !label->pixmap().isNull();
                if (!label->text().isEmpty())
                    text = label->text();
            }
            if (close == CloseAbout::PressEnter) {
                QTest::keyClick(about, Qt::Key_Return);
                return;
            }
            for (QPushButton* button : about->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("确定"))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        actions[1]->trigger();
        // Once the About box is closed, the owning dialog must still be showing.
        EXPECT_TRUE(dialog.Window()->isVisible());
    });
    EXPECT_EQ(title, QString::fromStdString(expected.caption));
    EXPECT_EQ(text, QString::fromStdString(expected.text));
    EXPECT_TRUE(hasIcon);
}

}  // namespace uitest
