// Process-wide settings of the kernel layer that a program (or a test) puts in
// force: where the system folder is, and who shows message boxes.
#pragma once

#include <platform/kernel.h>

#include <functional>
#include <string>

namespace platform {

// Makes GetSystemDirectoryA name this folder instead of the one beside the
// program (<program folder>/../lib/lumo-system); an empty text removes the override.
LUMO_EXPORT void SetSystemDirectoryOverride(const std::string& directory);

// Shows one message box: text and caption are ANSI (GBK) bytes as the caller gave
// them, type the MB_* style; the result is the button pressed (IDOK, ...).
using MessageBoxHandler = std::function<int(const char* text, const char* caption, unsigned type)>;

// Routes MessageBoxA to handler (the user-interface layer installs one) and returns
// the handler in force before; an empty handler sends the boxes to standard error.
LUMO_EXPORT MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
