// Resource ids of the update program: its dialogs, strings, menu command and controls.
#pragma once

#include <platform/kernel.h>

namespace updater::dialog {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_UPATELUMODATA_DIALOG = 102;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

inline constexpr int IDC_CHIP_ID = 1000;      // edit: the chip ID shown
inline constexpr int IDC_FILE = 1001;         // edit: the update file's full path
inline constexpr int IDC_BROWSE = 1002;       // "浏览..."
inline constexpr int IDC_GET_CHIP_ID = 1003;  // "获取加密狗唯一ID"
inline constexpr int IDC_UPDATE = 1004;       // "更新"
inline constexpr int IDC_STATUS = 1044;       // the status line

}  // namespace updater::dialog
