/*
 * Runs the main dialog. At start it looks for the single attached key and ends the program with a
 * message when there is none or there are several; otherwise it runs the check once, and the
 * button repeats it against the same device path. Each check fills the member fields from the
 * query functions and pushes them into the edits with one UpdateData(false). g_bKeyStateOk, set by
 * the check, is read at paint time to colour the key-state edit.
 */
#include "TESTDlg.h"

#include "DialogTemplates.h"
#include "Resource.h"
#include "TEST.h"

#include <inspect/KeyAnswers.h>
#include <keyclient/OneKey.h>

#include <platform/ui/App.h>
#include <platform/ui/MessageBox.h>
#include <platform/ui/Resources.h>

#include <optional>
#include <string>

namespace inspect::dialog {

using namespace platform::ui;

namespace {

constexpr COLORREF kAnswerColor = 0xFF0000;        // blue
constexpr COLORREF kNotALumoKeyColor = 0x0000FF;   // red
constexpr COLORREF kDownloadHintColor = 0xFF901E;  // red 30, green 144, blue 255

}  // namespace

CAboutDlg::CAboutDlg(CDialog* parent) : CDialog(AboutDialogTemplate(), parent) {}

// The button is routed to OnCheckKey in the constructor, before OnInitDialog runs its first check.
CTESTDlg::CTESTDlg(CDialog* parent) : CAboutDialogPattern(MainDialogTemplate(), parent), m_hIcon(IDR_MAINFRAME)
{
    MapCommands<CTESTDlg>(this, {
                                    {IDC_CHECK_KEY, &CTESTDlg::OnCheckKey},
                                });
}

void CTESTDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ID, m_strId);
    DDX_Text(pDX, IDC_VERSION, m_nVersion);
    DDX_Text(pDX, IDC_FUNC_VER, m_nFuncVer);
    DDX_Text(pDX, IDC_KEY_STATE, m_strStatus);
    DDX_Text(pDX, IDC_DOWNLOAD_CODE, m_strDownloadCode);
    DDX_Text(pDX, IDC_CHIP_ID, m_strChipId);
    DDX_Text(pDX, IDC_COS, m_strCos);
}

bool CTESTDlg::OnInitDialog()
{
    InitWithAboutItem(m_hIcon);

    // m_szKeyPath, filled here, is the path every later check asks; the keys are never searched
    // again.
    switch (keyclient::FindTheOneKey(g_lumo, m_szKeyPath)) {
    case keyclient::AttachedKeys::Several:
        AfxMessageBox(keyclient::kSeveralKeysMessage, MB_ICONERROR);
        // The posted quit, with code 0, ends the program after the box, before any query reaches a
        // key.
        PostQuitMessage(0);
        return true;
    case keyclient::AttachedKeys::None:
        AfxMessageBox(keyclient::kNoKeyMessage, MB_ICONERROR);
        PostQuitMessage(0);
        return true;
    case keyclient::AttachedKeys::One: break;
    }
    // The first check runs during initialisation, so the edits already hold the answers when the
    // dialog appears.
    OnCheckKey();
    return true;
}

void CTESTDlg::OnCtlColor(CtlColor& color, int controlId)
{
    CDialog::OnCtlColor(color, controlId);
    switch (controlId) {
    case IDC_ID:
    case IDC_VERSION:
    case IDC_FUNC_VER:
    case IDC_CHIP_ID:
    case IDC_COS: color.SetTextColor(kAnswerColor); break;
    // Read at each paint, so a check that changes g_bKeyStateOk shows its colour on the next
    // repaint.
    case IDC_KEY_STATE: color.SetTextColor(g_bKeyStateOk ? kAnswerColor : kNotALumoKeyColor); break;
    case IDC_DOWNLOAD_HINT: color.SetTextColor(kDownloadHintColor); break;
    default: break;
    }
}

void CTESTDlg::OnCheckKey()
{
    // The key found at start; it is not searched again.
    const std::optional<std::string> id = QueryId(g_lumo, m_szKeyPath);
    // A failed ID query shows its box without an icon and leaves every field and the key state as
    // they were.
    if (!id) {
        AfxMessageBox(kIdFailedMessage, MB_OK);
        return;
    }
    m_strId = *id;

    const std::optional<int16_t> version = QueryVersion(g_lumo, m_szKeyPath);
    if (!version) {
        // Stops before the exchange: the new ID text waits in m_strId for the next full check.
        AfxMessageBox(kVersionFailedMessage, MB_ICONERROR);
        return;
    }
    m_nVersion = *version;

    // m_nFuncVer is written whatever the result: a lost answer keeps the previous value, while a
    // key that answers with a non-zero status still passes on its number.
    g_bKeyStateOk = QueryFuncVer(g_lumo, m_szKeyPath, m_nFuncVer);
    m_strStatus = g_bKeyStateOk ? kKeyStateOk : kNotALumoKey;

    // These three never stop the check; a failed query puts its replacement text in the field.
    m_strDownloadCode = QueryDownloadCode(g_lumo, m_szKeyPath);
    m_strChipId = QueryChipId(g_lumo, m_szKeyPath);
    m_strCos = QueryCosInfo(g_lumo, m_szKeyPath);

    // This is the only push into the edits, so an early return above leaves all of them untouched.
    UpdateData(false);
}

}  // namespace inspect::dialog
