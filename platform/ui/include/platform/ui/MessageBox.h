// The framework's message boxes, shown through the prompt service. The caption is
// the program's name unless one is given; the style chooses the icon and buttons.
#pragma once

#include <platform/kernel.h>

#include <string>

namespace platform::ui {

// The framework's message box: caption the program's name, OK unless the style asks otherwise.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);

// A message box with a caption of its own; an empty caption means the program's name.
int ShowMessageBox(const std::string& text, const std::string& caption = {}, UINT type = MB_OK);

}  // namespace platform::ui
