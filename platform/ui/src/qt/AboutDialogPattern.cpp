/*
 * Adds an about item to a dialog's system menu and recognises the command it sends.
 */
#include <platform/ui/AboutDialogPattern.h>
#include <platform/ui/Resources.h>

#include <string>

namespace platform::ui {

void AppendAboutItem(CDialog& dialog)
{
    SystemMenu* menu = dialog.GetSystemMenu();
    if (menu == nullptr)
        return;
    const std::string about = LoadString(IDS_ABOUTBOX);
    if (about.empty())
        return;
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
}

// The low four bits are masked off, as for system commands, so an id with those bits set still
// matches.
bool IsAboutCommand(UINT id) { return (id & 0xFFF0u) == IDM_ABOUTBOX; }

}  // namespace platform::ui
