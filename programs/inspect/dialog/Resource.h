// Resource ids of the inspection program: its main dialog and its controls.
#pragma once

#include <platform/kernel.h>

namespace inspect::dialog {

// The About box (100), its item's string (101) and command (0x10) are those of
// <platform/ui/AboutDialogPattern.h>.
inline constexpr int IDD_TEST_DIALOG = 102;

inline constexpr int IDC_CHECK_KEY = 1002;      // "检查Lumo锁"
inline constexpr int IDC_KEY_STATE = 1008;      // edit: whether the key answers as a Lumo key
inline constexpr int IDC_DOWNLOAD_CODE = 1009;  // edit: the download code
inline constexpr int IDC_ID = 1011;             // edit: the two IDs
inline constexpr int IDC_VERSION = 1012;        // edit: the version
inline constexpr int IDC_FUNC_VER = 1013;       // edit: the function number
inline constexpr int IDC_CHIP_ID = 1014;        // edit: the chip ID
inline constexpr int IDC_COS = 1015;            // edit: the model text
inline constexpr int IDC_ID_LABEL = 1049;       // "锁ID号："
inline constexpr int IDC_DOWNLOAD_HINT = 1050;  // "不同的下载密钥对应不同的下载码"
inline constexpr int IDC_CHIP_ID_LABEL = 1051;  // "锁芯片ID："
inline constexpr int IDC_COS_LABEL = 1052;      // "锁COS核心："

}  // namespace inspect::dialog
