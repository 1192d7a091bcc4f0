/*
 * Takes the picture the header describes by polling. A Watch, made only when the variable names a
 * file, drives a 100 ms QTimer whose Tick counts the ticks on which the dialog's window is visible
 * and exposed. After 5 such ticks, or 300 ticks in all, Tick calls Take once and posts quit with 0
 * when the PNG was saved and 1 when not. From then on it rejects every visible message box on each
 * tick. Watch holds the dialog by reference, so the dialog has to outlive the ScreenshotOnShow.
 */
#include "Screenshot.h"

#include <platform/ui/App.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace updater::dialog {
namespace {

constexpr int kTickMilliseconds = 100;
constexpr int kSettleTicks = 5;     // shown and exposed this long before the picture is taken
constexpr int kGiveUpTicks = 300;   // 30 s without the dialog showing

bool Exposed(QWidget* window)
{
    return window != nullptr && window->isVisible() && window->windowHandle() != nullptr &&
           window->windowHandle()->isExposed();
}

std::vector<QMessageBox*> VisibleMessageBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

}  // namespace

struct ScreenshotOnShow::Watch {
    Watch(platform::ui::CDialog& watched, std::string file) : dialog(watched), path(std::move(file))
    {
        timer.setInterval(kTickMilliseconds);
        // The timer is a member, so it and this connection go with the Watch.
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start();
    }

    void Tick()
    {
        ++ticks;
        if (!taken) {
            // Exposed ticks need not be consecutive: 3 exposed, 2 hidden and 2 exposed ticks take
            // the picture on the seventh tick.
            if (Exposed(dialog.Window()))
                ++exposedTicks;
            if (exposedTicks < kSettleTicks && ticks < kGiveUpTicks)
                return;
            taken = true;
            platform::ui::PostQuitMessage(Take() ? 0 : 1);
        }
        // Boxes are closed on every tick from now on, so no prompt keeps the program open.
        for (QMessageBox* box : VisibleMessageBoxes())
            box->reject();
    }

    bool Take()
    {
        QDialog* window = dialog.Window();
        if (!Exposed(window)) {
            std::fprintf(stderr, "%s: the dialog did not show, no picture saved\n", kScreenshotVariable);
            return false;
        }
        QPixmap picture;
        // A widget grab renders only the dialog, so the whole screen is grabbed while a box is up;
        // if that yields nothing, the dialog alone is taken.
        if (!VisibleMessageBoxes().empty() && window->screen() != nullptr)
            picture = window->screen()->grabWindow(0);
        if (picture.isNull())
            picture = window->grab();
        if (picture.isNull() || !picture.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "%s: cannot save the picture to %s\n", kScreenshotVariable, path.c_str());
            return false;
        }
        std::fprintf(stderr, "%s: saved %s\n", kScreenshotVariable, path.c_str());
        return true;
    }

    platform::ui::CDialog& dialog;
    std::string path;
    QTimer timer;
    int ticks = 0;
    int exposedTicks = 0;
    bool taken = false;
};

ScreenshotOnShow::ScreenshotOnShow(platform::ui::CDialog& dialog)
{
    const char* path = std::getenv(kScreenshotVariable);
    // An empty value counts as unset.
    if (path != nullptr && *path != '\0')
        watch_ = std::make_unique<Watch>(dialog, path);
}

ScreenshotOnShow::~ScreenshotOnShow() = default;

}  // namespace updater::dialog
