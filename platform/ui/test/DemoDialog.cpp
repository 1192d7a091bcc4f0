/*
 * A sample dialog with its About box, built from two static templates. The constructor registers
 * the About menu text and maps IDC_BROWSE and IDC_GO to handlers. OnInitDialog then adds that text
 * to the system menu, and OnSysCommand opens the About box for it. Each handler appends its name
 * to calls, and the About command also stores its DoModal result, so tests can check what ran and
 * in which order.
 */
#include "DemoDialog.h"

#include <platform/ui/PromptService.h>
#include <platform/ui/Resources.h>

namespace demo {

const DialogTemplate& DemoTemplate()
{
    static const DialogTemplate dialog{
        IDD_DEMO,
        "演示对话框",
        "MS Shell Dlg",
        9,
        335,
        135,
        true,
        true,
        false,
        {
            {IDC_FILE, ControlKind::Edit, "", 14, 51, 232, 15, ES_AUTOHSCROLL},
            {IDC_BROWSE, ControlKind::PushButton, "浏览...", 260, 49, 68, 20},
            {IDC_NAME, ControlKind::Edit, "", 80, 17, 165, 15, ES_AUTOHSCROLL},
            {IDC_STATIC, ControlKind::Label, "请选择要远程更新的数据文件：", 14, 37, 98, 8},
            {IDC_COUNT, ControlKind::Edit, "", 80, 81, 40, 15, ES_AUTOHSCROLL},
            {IDC_GO, ControlKind::PushButton, "更新", 135, 81, 65, 20},
            {IDC_SPARE, ControlKind::PushButton, "备用", 210, 81, 40, 20},
            {IDC_STATUS, ControlKind::Label, "提示：用于远程更新加密狗中的数据", 7, 117, 321, 11},
        }};
    return dialog;
}

const DialogTemplate& AboutTemplate()
{
    // Uses the same font, size and control positions as the square About box in AboutBoxTest.
    static const DialogTemplate dialog{IDD_ABOUTBOX,
                                       "关于 Demo",
                                       "MS Shell Dlg",
                                       9,
                                       170,
                                       62,
                                       false,
                                       true,
                                       false,
                                       {
                                           {IDC_STATIC, ControlKind::Icon, "", 14, 14, 21, 20, 0, 128},
                                           {IDC_STATIC, ControlKind::Label, "Demo，1.0 版", 42, 14, 114, 8},
                                           {IDOK_BUTTON, ControlKind::DefPushButton, "确定", 113, 41, 50, 14},
                                       }};
    return dialog;
}

CDemoDlg::CDemoDlg() : CDialog(DemoTemplate())
{
    // Registered in the constructor, before OnInitDialog runs, so its LoadString finds the menu
    // text.
    RegisterStrings({{IDS_ABOUTBOX, "关于 Demo(&A)..."}});
    MapCommands<CDemoDlg>(this, {{IDC_BROWSE, &CDemoDlg::OnBrowse}, {IDC_GO, &CDemoDlg::OnGo}});
}

bool CDemoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (SystemMenu* menu = GetSystemMenu()) {
        std::string about = LoadString(IDS_ABOUTBOX);
        // When no text is registered, neither the separator nor the item is added.
        if (!about.empty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(IDR_MAINFRAME, true);
    SetIcon(IDR_MAINFRAME, false);
    calls.push_back("init");
    return true;
}

void CDemoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Text(pDX, IDC_FILE, m_strFile);
    DDX_Text(pDX, IDC_COUNT, m_nCount);
    DDX_Control(pDX, IDC_STATUS, m_status);
}

void CDemoDlg::OnSysCommand(UINT id, intptr_t lParam)
{
    // The low four bits of id are cleared before the compare; any other command goes to the base
    // handler.
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        aboutResult = static_cast<int>(about.DoModal());
        calls.push_back("about");
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}

void CDemoDlg::OnCtlColor(CtlColor& color, int controlId)
{
    // The status text colour follows m_bStateOk and the name field's colour is fixed; other
    // controls keep their colours.
    if (controlId == IDC_STATUS)
        color.SetTextColor(m_bStateOk ? 0xFF0000 : 0x0000FF);
    if (controlId == IDC_NAME)
        color.SetTextColor(0xFF901E);
}

void CDemoDlg::OnBrowse()
{
    calls.push_back("browse");
    OpenFileRequest request;
    request.title = "请选择要更新的DATA文件...";
    // The explicit length keeps the embedded NULs: 28 covers the 27 written characters plus the
    // literal's closing NUL.
    request.filters = FiltersFromPairs(std::string_view("DATA Files (*.dat)\0*.dat;\0\0", 28));
    // The index is 1-based, so this selects the first filter.
    request.filterIndex = 1;
    request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    if (std::optional<std::string> path = ChooseOpenFile(request)) {
        // Reads the controls into the members first, so text typed into the other fields survives
        // the write-back of the new path.
        UpdateData(true);
        m_strFile = *path;
        UpdateData(false);
    }
}

void CDemoDlg::OnGo()
{
    calls.push_back("go");
    // Writes straight to the status control bound by DDX_Control, without a data exchange.
    m_status.SetWindowText("正在更新……");
}

}  // namespace demo
