// Resource ids of the BIN update program: its dialogs, strings, menu command and controls.
#pragma once

#include <platform/kernel.h>
#include <platform/ui/AboutDialogPattern.h>

namespace binupdate::dialog {

// The About box (100), its item's string (101) and command (0x10): those of every program.
using platform::ui::IDD_ABOUTBOX;
using platform::ui::IDM_ABOUTBOX;
using platform::ui::IDS_ABOUTBOX;
inline constexpr int IDD_LUMOREMOTEAUTHTOOL_DIALOG = 102;

inline constexpr int IDC_VER_CODE = 1000;  // edit: the verification code
inline constexpr int IDC_BIN_FILE = 1001;  // edit: the BIN file's path
inline constexpr int IDC_BROWSE = 1002;    // "浏览..."
inline constexpr int IDC_UPDATE = 1003;    // "更新"

}  // namespace binupdate::dialog
