// A diagnostic of the program: with the environment variable LUMO_SCREENSHOT set to
// a file path, the program saves a PNG picture of its main dialog once the dialog has
// shown (of the whole screen when a message box is up in front of it), closes any
// message box and ends. Used to look at the dialog on a machine without a display
// (scripts/run under Xvfb). The exit code is 0 when the picture was saved, 1 when not.
#pragma once

#include <platform/ui/Dialog.h>

#include <memory>

namespace updater::dialog {

inline constexpr const char* kScreenshotVariable = "LUMO_SCREENSHOT";

class ScreenshotOnShow {
public:
    // Armed for the dialog's run when LUMO_SCREENSHOT names a file; otherwise does nothing.
    explicit ScreenshotOnShow(platform::ui::CDialog& dialog);
    ~ScreenshotOnShow();
    ScreenshotOnShow(const ScreenshotOnShow&) = delete;
    ScreenshotOnShow& operator=(const ScreenshotOnShow&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace updater::dialog
