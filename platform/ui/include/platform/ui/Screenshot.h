// A diagnostic of every program: with the environment variable LUMO_SCREENSHOT set to
// a file path, the program saves a PNG picture of its main dialog or window once it
// has shown (of the whole screen when a message box is up in front of it), closes any
// message box and ends. Used to look at a program on a machine without a display
// (scripts/run under Xvfb). The exit code is 0 when the picture was saved, 1 when not.
// A dialog program arms it in InitInstance around its main dialog's DoModal;
// RunWindowProgram arms it for a window program's main window.
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace platform::ui {

class CDialog;
class TwipsWindow;

inline constexpr const char* kScreenshotVariable = "LUMO_SCREENSHOT";

class ScreenshotOnShow {
public:
    // Armed for the run when LUMO_SCREENSHOT names a file; otherwise does nothing.
    explicit ScreenshotOnShow(CDialog& dialog);
    explicit ScreenshotOnShow(TwipsWindow& window);
    // The watched window as it is at each look (null while there is none yet).
    explicit ScreenshotOnShow(std::function<QWidget*()> window);
    ~ScreenshotOnShow();
    ScreenshotOnShow(const ScreenshotOnShow&) = delete;
    ScreenshotOnShow& operator=(const ScreenshotOnShow&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace platform::ui
