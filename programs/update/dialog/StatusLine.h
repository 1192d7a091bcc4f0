// The update's progress texts shown on the dialog's status line.
#pragma once

#include <platform/ui/WindowText.h>
#include <update/StatusSink.h>

namespace update::dialog {

class StatusLine : public StatusSink {
public:
    explicit StatusLine(platform::ui::WindowText& control) : control_(control) {}
    void SetStatusText(const std::string& text) override { control_.SetWindowText(text); }

private:
    platform::ui::WindowText& control_;
};

}  // namespace update::dialog
