// The open-file dialog behind the programs' "浏览..." buttons.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

class CDialog;

// An open-file dialog with the title and the platform's filter text (pairs of
// NUL-terminated strings), filter index 1, OFN_EXPLORER | OFN_FILEMUSTEXIST, a
// 520-byte path buffer starting empty and no initial folder. With a chosen file: the
// dialog's controls into its members, the chosen path into `path`, the members back
// into the controls. Cancelling changes nothing.
void BrowseForExistingFile(CDialog& dialog, const std::string& title, std::string_view filterPairs, std::string& path);

}  // namespace platform::ui
