#include "TEST.h"

#include "DialogTemplates.h"
#include "TESTDlg.h"

#include <platform/ui/Screenshot.h>

// theApp first: building it routes MessageBoxA before g_lumo binds its libraries.
inspect::dialog::CTESTApp theApp;
keyclient::Lumo g_lumo;
bool g_bKeyStateOk = false;

namespace inspect::dialog {

CTESTApp::CTESTApp() : CWinApp("TEST") { RegisterProgramStrings(); }

bool CTESTApp::InitInstance()
{
    using namespace platform::ui;
    AfxEnableControlContainer();

    CTESTDlg dialog;
    m_pMainWnd = &dialog;
    const ScreenshotOnShow screenshot(dialog);
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

}  // namespace inspect::dialog
