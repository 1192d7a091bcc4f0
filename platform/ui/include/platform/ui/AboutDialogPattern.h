// What the programs' main dialogs share: an About box (dialog 100) reached through a
// system-menu item with command id 0x10 whose text is string 101, and the program
// icon as big and small icon.
#pragma once

#include <platform/kernel.h>
#include <platform/ui/Dialog.h>

#include <cstdint>

namespace platform::ui {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

// When the dialog has a system menu and string IDS_ABOUTBOX is not empty: a separator,
// then the About item (command IDM_ABOUTBOX, the text of that string).
void AppendAboutItem(CDialog& dialog);

// Whether a system command is the About item's: its id with the low four bits
// cleared is IDM_ABOUTBOX.
bool IsAboutCommand(UINT id);

// A program's main dialog whose About box is AboutDlg (built with its parent dialog).
template <class AboutDlg> class CAboutDialogPattern : public CDialog {
public:
    using CDialog::CDialog;

protected:
    // The start of OnInitDialog the main dialogs share: the framework's
    // initialisation, the About item, the icon as big and small icon.
    void InitWithAboutItem(int icon)
    {
        CDialog::OnInitDialog();
        AppendAboutItem(*this);
        SetIcon(icon, true);
        SetIcon(icon, false);
    }

    // The About item opens the About box modally; every other command goes to the framework.
    void OnSysCommand(UINT id, intptr_t lParam) override
    {
        if (IsAboutCommand(id)) {
            AboutDlg about(this);
            about.DoModal();
        } else {
            CDialog::OnSysCommand(id, lParam);
        }
    }
};

}  // namespace platform::ui
