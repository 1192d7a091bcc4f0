// The program's event loop, known to PostQuitMessage while it runs.
#pragma once

namespace platform::ui {

// Runs QApplication::exec and returns its result.
int RunMainLoop();

}  // namespace platform::ui
