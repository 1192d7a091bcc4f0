/*
 * Runs the update program's main dialog. The constructor ties three buttons to their handlers. As
 * it opens, the dialog shows itself and reads the chip ID of the one attached key. Browse puts a
 * chosen path into the file edit. Update takes the values from the edits, reads that file, finds
 * the attached key with the file's chip ID and writes the file into it, with progress on the
 * status line and the result in a message box. The chip-ID read and the update's search both
 * overwrite m_szKeyPath.
 */
#include "UpateLumoDataDlg.h"

#include "DialogTemplates.h"
#include "Resource.h"
#include "StatusLine.h"
#include "UpateLumoData.h"
#include <update/KeyChipId.h>
#include <update/KeySearch.h>

#include <update/Provisioning.h>
#include <update/UpdateFile.h>
#include <update/UpdateRecord.h>
#include <update/UpdateSettings.h>

#include <platform/SecureZero.h>
#include <platform/ui/BrowseForFile.h>
#include <platform/ui/MessageBox.h>
#include <platform/ui/Resources.h>
#include <platform/ui/ResultText.h>
#include <platform/ui/WaitCursor.h>

#include <memory>
#include <string_view>

namespace update::dialog {

using namespace platform::ui;

namespace {

constexpr COLORREF kStatusTextColor = 0xFF0000;  // blue

// The open-file dialog's filter: description and patterns, each NUL-terminated, then an empty string.
constexpr char kDataFileFilter[] = "DATA Files (*.dat)\0*.dat;\0";

}  // namespace

CAboutDlg::CAboutDlg(CDialog* parent) : CDialog(AboutDialogTemplate(), parent) {}

CUpateLumoDataDlg::CUpateLumoDataDlg(CDialog* parent)
    : CAboutDialogPattern(MainDialogTemplate(), parent), m_hIcon(IDR_MAINFRAME)
{
    MapCommands<CUpateLumoDataDlg>(this, {
                                             {IDC_GET_CHIP_ID, &CUpateLumoDataDlg::OnGetChipId},
                                             {IDC_BROWSE, &CUpateLumoDataDlg::OnBrowse},
                                             {IDC_UPDATE, &CUpateLumoDataDlg::OnUpdate},
                                         });
}

void CUpateLumoDataDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CHIP_ID, m_strChipId);
    DDX_Text(pDX, IDC_FILE, m_strFile);
    DDX_Control(pDX, IDC_STATUS, m_status);
}

bool CUpateLumoDataDlg::OnInitDialog()
{
    InitWithAboutItem(m_hIcon);
    // Shown before the chip-ID read, so any message box the read raises has the visible dialog
    // behind it.
    ShowWindow(SW_SHOW);
    OnGetChipId();
    return true;
}

void CUpateLumoDataDlg::OnCtlColor(CtlColor& color, int controlId)
{
    CDialog::OnCtlColor(color, controlId);
    if (controlId == IDC_STATUS)
        color.SetTextColor(kStatusTextColor);
}

void CUpateLumoDataDlg::OnGetChipId()
{
    UpdateData(true);
    const KeyChipId found = ReadChipIdOfTheOneKey(g_lumo, m_szKeyPath);
    // SeveralKeys and NoKey return before UpdateData(false), so the chip ID edit keeps what it
    // showed. A failed read shows its message and then writes m_strChipId back, and m_strChipId
    // still holds the edit's own text.
    if (found.outcome == KeyChipId::Outcome::SeveralKeys || found.outcome == KeyChipId::Outcome::NoKey) {
        AfxMessageBox(found.message.c_str(), MB_ICONERROR);
        return;
    }
    if (found.outcome == KeyChipId::Outcome::Read)
        m_strChipId = found.chipId;
    else
        AfxMessageBox(found.message.c_str(), MB_ICONERROR);
    UpdateData(false);
}

void CUpateLumoDataDlg::OnBrowse()
{
    // The view's length is sizeof the array: 27 bytes, counting every NUL including the implicit
    // last one. A view built from the pointer alone would end at the first NUL and lose the
    // patterns.
    BrowseForExistingFile(*this, "请选择要更新的DATA文件...", std::string_view(kDataFileFilter, sizeof kDataFileFilter),
                          m_strFile);
}

void CUpateLumoDataDlg::OnUpdate()
{
    const CWaitCursor wait;
    // The context closes the update file, if it is still open, when the handler ends.
    auto context = std::make_unique<UpdateContext>(&g_lumo);
    // The path the edit box shows is the file to read, typed or chosen.
    UpdateData(true);

    auto record = std::make_unique<UpdateRecord>();
    // The file's download-key data and verification code are wiped when the update ends.
    const platform::WipedOnExit wipeNewKey(record->newKeyData);
    const platform::WipedOnExit wipeVerfCode(record->verfCodeText);
    // The && keeps ReadUpdateFile from running when the file did not open. Either failure leaves
    // nCode and strMessage in the context for ShowResult.
    bool done = OpenUpdateFile(m_strFile, *context) && ReadUpdateFile(*record, *context);
    if (done) {
        // A file made for no attached key ends the handler with only the not-found box: there is
        // no result box and the status line is untouched.
        if (!FindKeyByChipId(ChipIdTextOf(*record), m_szKeyPath))
            return;
        StatusLine status(m_status);
        done = UpdateKeyFromFile(m_szKeyPath, status, *context, *record, LoadUpdateSettings());
    }
    if (done)
        ShowResult(0, "已成功对加密狗进行了更新。", MB_ICONINFORMATION);
    else
        ShowResult(context->nCode, context->strMessage, MB_ICONERROR);
}

bool CUpateLumoDataDlg::FindKeyByChipId(const std::string& chipIdText, keyclient::KeyPathBuffer& keyPath)
{
    // Qualified, because inside the class the unqualified name would find this member and recurse.
    if (update::FindKeyByChipId(g_lumo, chipIdText, keyPath))
        return true;
    AfxMessageBox(KeyNotFoundMessage(chipIdText), MB_ICONERROR);
    return false;
}

void CUpateLumoDataDlg::ShowResult(int32_t code, const std::string& text, UINT style)
{
    AfxMessageBox(ResultText(code, text), style);
}

}  // namespace update::dialog
