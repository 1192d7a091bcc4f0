// A window text without a window, for tests of the programs' logic: it keeps what
// was set and starts with a text of the test's choice.
#pragma once

#include <platform/ui/WindowText.h>

#include <string>
#include <utility>

namespace platform::ui {

class PlainWindowText : public WindowText {
public:
    explicit PlainWindowText(std::string text = {}) : text_(std::move(text)) {}
    void SetWindowText(const std::string& text) override { text_ = text; }
    std::string GetWindowText() const override { return text_; }

private:
    std::string text_;
};

}  // namespace platform::ui
