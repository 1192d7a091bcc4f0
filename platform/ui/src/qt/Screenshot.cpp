// The screenshot diagnostic: a picture of the main dialog or window once it has shown.
#include <platform/ui/Screenshot.h>

#include <platform/ui/App.h>
#include <platform/ui/Dialog.h>
#include <platform/ui/TwipsWindow.h>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::ui {
namespace {

constexpr int kTickMilliseconds = 100;
constexpr int kSettleTicks = 5;    // shown and exposed this long before the picture is taken
constexpr int kGiveUpTicks = 300;  // 30 s without the window showing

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

QWidget* ExposedMessageBox()
{
    for (QMessageBox* box : VisibleMessageBoxes())
        if (Exposed(box))
            return box;
    return nullptr;
}

}  // namespace

struct ScreenshotOnShow::Watch {
    Watch(std::function<QWidget*()> watched, std::string file) : window(std::move(watched)), path(std::move(file))
    {
        timer.setInterval(kTickMilliseconds);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start();
    }

    void Tick()
    {
        ++ticks;
        if (!taken) {
            // A message box shown before the window (a start that finds no key) counts as
            // the window showing: the picture is then of the screen with the box.
            if (Exposed(window()) || ExposedMessageBox() != nullptr)
                ++exposedTicks;
            if (exposedTicks < kSettleTicks && ticks < kGiveUpTicks)
                return;
            taken = true;
            PostQuitMessage(Take() ? 0 : 1);
        }
        // Boxes are closed on every tick from now on, so no prompt keeps the program open.
        for (QMessageBox* box : VisibleMessageBoxes())
            box->reject();
    }

    bool Take()
    {
        QWidget* shown = window();
        if (!Exposed(shown))
            shown = ExposedMessageBox();
        if (shown == nullptr) {
            std::fprintf(stderr, "%s: the window did not show, no picture saved\n", kScreenshotVariable);
            return false;
        }
        QPixmap picture;
        if (!VisibleMessageBoxes().empty() && shown->screen() != nullptr)
            picture = shown->screen()->grabWindow(0);
        if (picture.isNull())
            picture = shown->grab();
        if (picture.isNull() || !picture.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "%s: cannot save the picture to %s\n", kScreenshotVariable, path.c_str());
            return false;
        }
        std::fprintf(stderr, "%s: saved %s\n", kScreenshotVariable, path.c_str());
        return true;
    }

    std::function<QWidget*()> window;
    std::string path;
    QTimer timer;
    int ticks = 0;
    int exposedTicks = 0;
    bool taken = false;
};

ScreenshotOnShow::ScreenshotOnShow(std::function<QWidget*()> window)
{
    const char* path = std::getenv(kScreenshotVariable);
    if (path != nullptr && *path != '\0')
        watch_ = std::make_unique<Watch>(std::move(window), path);
}

ScreenshotOnShow::ScreenshotOnShow(CDialog& dialog)
    : ScreenshotOnShow([&dialog]() -> QWidget* { return dialog.Window(); })
{
}

ScreenshotOnShow::ScreenshotOnShow(TwipsWindow& window) : ScreenshotOnShow([&window] { return window.Widget(); }) {}

ScreenshotOnShow::~ScreenshotOnShow() = default;

}  // namespace platform::ui
