#include "TEST.h"

#include "DialogTemplates.h"
#include "TESTDlg.h"

// theApp first: building it routes MessageBoxA before g_lumo binds its libraries.
inspect::dialog::CTESTApp theApp;
keyclient::Lumo g_lumo;
bool g_bKeyStateOk = false;

namespace inspect::dialog {

CTESTApp::CTESTApp() : CWinApp("TEST") { RegisterProgramStrings(); }

bool CTESTApp::InitInstance()
{
    InitCommonControlsAndContainers();

    CTESTDlg dialog;
    RunMainDialog(dialog);
    return false;
}

}  // namespace inspect::dialog
