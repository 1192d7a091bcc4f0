// Running a modal dialog in a test: the check runs inside the dialog's own loop once
// its window is exposed (there is no window manager, so windows are never active).
#pragma once

#include <platform/ui/Dialog.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace uitest {

inline constexpr int kEndedByTest = -2;

// Runs the dialog modally; whileShown runs inside its loop, after which a dialog
// still open is ended with kEndedByTest. Returns DoModal's result.
inline intptr_t RunModal(platform::ui::CDialog& dialog, const std::function<void()>& whileShown)
{
    QTimer::singleShot(0, [&dialog, whileShown] {
        QDialog* window = dialog.Window();
        if (window == nullptr || !window->isVisible())
            return;  // the dialog ended before its loop ran
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        whileShown();
        if (dialog.Window() != nullptr && dialog.Window()->isVisible())
            dialog.EndDialog(kEndedByTest);
    });
    return dialog.DoModal();
}

// The next modal window that opens, handed to the action once it shows.
inline void WhenModalOpens(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto deadline = std::make_shared<int>(400);
    QWidget* before = QApplication::activeModalWidget();
    QObject::connect(timer, &QTimer::timeout, [timer, action, before, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((modal != nullptr && modal != before && modal->isVisible()) || --*deadline <= 0) {
            timer->stop();
            timer->deleteLater();
            if (modal != nullptr && modal != before) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
                action(modal);
            } else {
                ADD_FAILURE() << "no modal window opened";
            }
        }
    });
    timer->start();
}

}  // namespace uitest
