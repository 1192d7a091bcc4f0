// The update program's dialogs as template tables and its string table.
#pragma once

#include <platform/ui/DialogTemplate.h>

namespace update::dialog {

// Dialog 102, the main dialog "Lumo远程更新数据工具".
const platform::ui::DialogTemplate& MainDialogTemplate();
// Dialog 100, the About box.
const platform::ui::DialogTemplate& AboutDialogTemplate();
// Puts the program's strings (101, the About item) into the string table.
void RegisterProgramStrings();

}  // namespace update::dialog
