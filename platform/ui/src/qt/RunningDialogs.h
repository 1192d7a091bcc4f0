// Ends every running modal loop for a posted quit.
#pragma once

namespace platform::ui {

void EndRunningDialogsForQuit();

}  // namespace platform::ui
