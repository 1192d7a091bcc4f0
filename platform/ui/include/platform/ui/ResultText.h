// The text of the programs' result messages, shared by their headless logic and
// their dialogs.
#pragma once

#include <cstdint>
#include <string>

namespace platform::ui {

// "%s,错误码是：%d" of the text and the code when the code is negative, else the text
// alone (a positive status is shown without its value).
std::string ResultText(int32_t code, const std::string& text);

}  // namespace platform::ui
