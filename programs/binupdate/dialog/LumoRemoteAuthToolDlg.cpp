/*
 * Wires up the main dialog. The constructor maps the two buttons to their handlers. OnInitDialog
 * fills both edits from Setting.ini beside the program, and OnBrowse picks a BIN file into edit
 * 1001. OnUpdate builds a fresh key client, reads the edits, runs the update and shows the
 * outcome's message. DoDataExchange moves text between the edits and the two string members, in
 * whichever direction UpdateData asks.
 */
#include "LumoRemoteAuthToolDlg.h"

#include "DialogTemplates.h"
#include "Resource.h"

#include <binupdate/AuthSettings.h>
#include <binupdate/BinUpdate.h>

#include <keyclient/Lumo.h>
#include <platform/ui/BrowseForFile.h>
#include <platform/ui/MessageBox.h>
#include <platform/ui/Resources.h>
#include <platform/ui/ResultText.h>

#include <string_view>

namespace binupdate::dialog {

using namespace platform::ui;

namespace {

// The open-file dialog's filter: description and patterns, each NUL-terminated, then an empty string.
constexpr char kBinFileFilter[] = "Bin Files (*.bin)\0*.bin;\0";

}  // namespace

CAboutDlg::CAboutDlg(CDialog* parent) : CDialog(AboutDialogTemplate(), parent) {}

CLumoRemoteAuthToolDlg::CLumoRemoteAuthToolDlg(CDialog* parent)
    : CAboutDialogPattern(MainDialogTemplate(), parent), m_hIcon(IDR_MAINFRAME)
{
    MapCommands<CLumoRemoteAuthToolDlg>(this, {
                                                  {IDC_BROWSE, &CLumoRemoteAuthToolDlg::OnBrowse},
                                                  {IDC_UPDATE, &CLumoRemoteAuthToolDlg::OnUpdate},
                                              });
}

void CLumoRemoteAuthToolDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_VER_CODE, m_strVerCode);
    DDX_Text(pDX, IDC_BIN_FILE, m_strBinFile);
}

bool CLumoRemoteAuthToolDlg::OnInitDialog()
{
    InitWithAboutItem(m_hIcon);

    const AuthSettings settings = ReadAuthSettings(SettingsFileBesideProgram());
    m_strVerCode = settings.VerCode;
    m_strBinFile = settings.BinFile;
    // false pushes the members into the edits; a missing or unnamed settings file leaves both
    // texts empty.
    UpdateData(false);
    return true;  // the framework puts the focus on the first tab stop, edit 1001
}

void CLumoRemoteAuthToolDlg::OnBrowse()
{
    // sizeof counts the literal's implied final NUL, so the view ends "*.bin;\0\0": the pattern's
    // terminator, then the empty string that closes the list.
    BrowseForExistingFile(*this, "请选择要更新的文件...", std::string_view(kBinFileFilter, sizeof kBinFileFilter),
                          m_strBinFile);
}

void CLumoRemoteAuthToolDlg::OnUpdate()
{
    // One client per update: it binds the system libraries now and frees them when
    // the handler ends.
    keyclient::Lumo lumo;
    // The edits are read into the members first, so the update uses what is typed now, not what
    // Setting.ini gave.
    UpdateData(true);
    const UpdateOutcome outcome = UpdateBinFile(lumo, m_strVerCode, m_strBinFile);
    const UpdateMessage message = MessageOf(outcome);
    // Direct outcomes show their text alone; the others go through ShowResult, which appends a
    // negative code to the text.
    if (message.direct) {
        AfxMessageBox(message.text, message.flags);
        return;
    }
    ShowResult(message.text, message.flags, message.code);
    // Only success writes the members back into the edits, which then keep the texts that were
    // typed.
    if (outcome.step == UpdateStep::Updated)
        UpdateData(false);
}

void CLumoRemoteAuthToolDlg::ShowResult(const std::string& text, UINT flags, int32_t code)
{
    AfxMessageBox(ResultText(code, text), flags);
}

}  // namespace binupdate::dialog
