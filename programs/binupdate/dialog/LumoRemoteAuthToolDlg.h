// The main dialog of the BIN update program: the verification code, the choice of a
// BIN file and the update of the one attached key that accepts the code.
#pragma once

#include <platform/ui/AboutDialogPattern.h>
#include <platform/ui/Dialog.h>

#include <cstdint>
#include <string>

namespace binupdate::dialog {

using platform::ui::CDataExchange;
using platform::ui::CDialog;

// The About box (dialog 100).
class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CDialog* parent = nullptr);
};

// OnSysCommand (the About item opens CAboutDlg) comes with the About pattern.
class CLumoRemoteAuthToolDlg : public platform::ui::CAboutDialogPattern<CAboutDlg> {
public:
    explicit CLumoRemoteAuthToolDlg(CDialog* parent = nullptr);

    int m_hIcon;               // icon resource 128
    std::string m_strVerCode;  // edit 1000
    std::string m_strBinFile;  // edit 1001

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

    // Button 1002.
    void OnBrowse();
    // Button 1003.
    void OnUpdate();

    // A message box with the text, and for a negative code the code after it.
    void ShowResult(const std::string& text, UINT flags, int32_t code);
};

}  // namespace binupdate::dialog
