// The clipboard: cleared and given plain text.
#pragma once

#include <string>

namespace platform::ui::Clipboard {

void Clear();
// Puts the UTF-8 text on the clipboard as plain text.
void SetText(const std::string& text);
// The clipboard's plain text (empty when it holds none).
std::string GetText();

}  // namespace platform::ui::Clipboard
