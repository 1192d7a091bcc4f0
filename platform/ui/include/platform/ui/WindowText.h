// A control whose text program logic sets and reads (a status line), without
// knowing the widget behind it.
#pragma once

#include <string>

namespace platform::ui {

class WindowText {
public:
    virtual ~WindowText() = default;
    // Sets the text (UTF-8) and shows it at once, even while a long operation
    // keeps the user-interface thread busy.
    virtual void SetWindowText(const std::string& text) = 0;
    virtual std::string GetWindowText() const = 0;
};

}  // namespace platform::ui
