// Resource ids of the BIN update program: its main dialog and its controls.
#pragma once

#include <platform/kernel.h>

namespace binupdate::dialog {

// The About box (100), its item's string (101) and command (0x10) are those of
// <platform/ui/AboutDialogPattern.h>.
inline constexpr int IDD_LUMOREMOTEAUTHTOOL_DIALOG = 102;

inline constexpr int IDC_VER_CODE = 1000;  // edit: the verification code
inline constexpr int IDC_BIN_FILE = 1001;  // edit: the BIN file's path
inline constexpr int IDC_BROWSE = 1002;    // "浏览..."
inline constexpr int IDC_UPDATE = 1003;    // "更新"

}  // namespace binupdate::dialog
