// Resource ids of the BIN update program: its dialogs, strings, menu command and controls.
#pragma once

#include <platform/kernel.h>

namespace binupdate::dialog {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_LUMOREMOTEAUTHTOOL_DIALOG = 102;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

inline constexpr int IDC_VER_CODE = 1000;  // edit: the verification code
inline constexpr int IDC_BIN_FILE = 1001;  // edit: the BIN file's path
inline constexpr int IDC_BROWSE = 1002;    // "浏览..."
inline constexpr int IDC_UPDATE = 1003;    // "更新"

}  // namespace binupdate::dialog
