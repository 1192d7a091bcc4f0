// Resource ids of the update program: its main dialog and its controls.
#pragma once

#include <platform/kernel.h>

namespace update::dialog {

// The About box (100), its item's string (101) and command (0x10) are those of
// <platform/ui/AboutDialogPattern.h>.
inline constexpr int IDD_UPATELUMODATA_DIALOG = 102;

inline constexpr int IDC_CHIP_ID = 1000;      // edit: the chip ID shown
inline constexpr int IDC_FILE = 1001;         // edit: the update file's full path
inline constexpr int IDC_BROWSE = 1002;       // "浏览..."
inline constexpr int IDC_GET_CHIP_ID = 1003;  // "获取加密狗唯一ID"
inline constexpr int IDC_UPDATE = 1004;       // "更新"
inline constexpr int IDC_STATUS = 1044;       // the status line

}  // namespace update::dialog
