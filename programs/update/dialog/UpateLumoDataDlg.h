// The main dialog of the update program: the attached key's chip ID, the choice of
// an update file and the update of the key the file was made for.
#pragma once

#include <keyclient/Lumo.h>
#include <platform/ui/AboutDialogPattern.h>
#include <platform/ui/Dialog.h>

#include <cstdint>
#include <string>

namespace update::dialog {

using platform::ui::CDataExchange;
using platform::ui::CDialog;
using platform::ui::CStatic;
using platform::ui::CtlColor;

// The About box (dialog 100): no members, an empty message map.
class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CDialog* parent = nullptr);
};

// OnSysCommand (the About item opens CAboutDlg) comes with the About pattern.
class CUpateLumoDataDlg : public platform::ui::CAboutDialogPattern<CAboutDlg> {
public:
    explicit CUpateLumoDataDlg(CDialog* parent = nullptr);

    int m_hIcon;                                // icon resource 128
    keyclient::KeyPathBuffer m_szKeyPath = {};  // the key in use: the last key a search found
    std::string m_strChipId;                    // edit 1000
    std::string m_strFile;                      // edit 1001
    CStatic m_status;                           // the status line, control 1044

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnCtlColor(CtlColor& color, int controlId) override;

    // Button 1003, and once as the dialog opens.
    void OnGetChipId();
    // Button 1002.
    void OnBrowse();
    // Button 1004.
    void OnUpdate();

    // True when an attached key has the chip ID text (ANSI) of the file; its path is
    // then in keyPath. Otherwise shows the not-found message.
    bool FindKeyByChipId(const std::string& chipIdText, keyclient::KeyPathBuffer& keyPath);
    // A message box with the text, and for a negative code the code after it.
    void ShowResult(int32_t code, const std::string& text, UINT style);
};

}  // namespace update::dialog
