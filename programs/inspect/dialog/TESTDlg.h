// The main dialog of the inspection program: what the one attached key reports
// about itself, queried at start and again with "检查Lumo锁".
#pragma once

#include <keyclient/Lumo.h>
#include <platform/ui/AboutDialogPattern.h>
#include <platform/ui/Dialog.h>

#include <cstdint>
#include <string>

namespace inspect::dialog {

using platform::ui::CDataExchange;
using platform::ui::CDialog;
using platform::ui::CtlColor;

// The About box (dialog 100): no members, an empty message map.
class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CDialog* parent = nullptr);
};

// OnSysCommand (the About item opens CAboutDlg) comes with the About pattern.
class CTESTDlg : public platform::ui::CAboutDialogPattern<CAboutDlg> {
public:
    explicit CTESTDlg(CDialog* parent = nullptr);

    std::string m_strId;                        // edit 1011: the two IDs
    int32_t m_nVersion = 0;                     // edit 1012
    int32_t m_nFuncVer = 0;                     // edit 1013
    std::string m_strStatus;                    // edit 1008: the key-state text
    int m_hIcon;                                // icon resource 128
    keyclient::KeyPathBuffer m_szKeyPath = {};  // the key found at start
    std::string m_strDownloadCode;              // edit 1009
    std::string m_strChipId;                    // edit 1014
    std::string m_strCos;                       // edit 1015: the model text

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnCtlColor(CtlColor& color, int controlId) override;

    // Button 1002, and once at start: the six queries on the key found at start.
    void OnCheckKey();
};

}  // namespace inspect::dialog
