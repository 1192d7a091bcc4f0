// The inspection program's dialogs as template tables and its string table.
#pragma once

#include <platform/ui/DialogTemplate.h>

namespace inspect::dialog {

// Dialog 102, the main dialog "Lumo检查工具".
const platform::ui::DialogTemplate& MainDialogTemplate();
// Dialog 100, the About box.
const platform::ui::DialogTemplate& AboutDialogTemplate();
// Puts the program's strings (101, the About item) into the string table.
void RegisterProgramStrings();

}  // namespace inspect::dialog
