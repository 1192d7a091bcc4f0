// A small dialog built the way the programs build theirs: a template table, members
// exchanged with edits, a message map, text colours, an About box on the system menu.
#pragma once

#include <platform/ui/App.h>
#include <platform/ui/Dialog.h>

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

using namespace platform::ui;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_DEMO = 102;
inline constexpr UINT IDM_ABOUTBOX = 0x0010;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr int IDC_NAME = 1000;
inline constexpr int IDC_FILE = 1001;
inline constexpr int IDC_BROWSE = 1002;
inline constexpr int IDC_COUNT = 1003;
inline constexpr int IDC_GO = 1004;
inline constexpr int IDC_SPARE = 1005;
inline constexpr int IDC_STATUS = 1044;

const DialogTemplate& DemoTemplate();
const DialogTemplate& AboutTemplate();

class CAboutDlg : public CDialog {
public:
    CAboutDlg(CDialog* parent = nullptr) : CDialog(AboutTemplate(), parent) {}
};

class CDemoApp : public CWinApp {
public:
    CDemoApp() : CWinApp("Demo") {}
};

class CDemoDlg : public CDialog {
public:
    CDemoDlg();

    std::string m_strName;
    std::string m_strFile;
    int32_t m_nCount = 0;
    CStatic m_status;
    bool m_bStateOk = true;

    std::vector<std::string> calls;  // handlers in the order they ran
    int aboutResult = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSysCommand(UINT id, intptr_t lParam) override;
    void OnCtlColor(CtlColor& color, int controlId) override;

private:
    void OnBrowse();
    void OnGo();
};

}  // namespace demo
