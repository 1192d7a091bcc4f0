#include "UpateLumoData.h"

#include "DialogTemplates.h"
#include "UpateLumoDataDlg.h"

// theApp first: building it routes MessageBoxA before g_lumo binds its libraries.
update::dialog::CUpateLumoDataApp theApp;
keyclient::Lumo g_lumo;

namespace update::dialog {

CUpateLumoDataApp::CUpateLumoDataApp() : CWinApp("UpateLumoData") { RegisterProgramStrings(); }

bool CUpateLumoDataApp::InitInstance()
{
    InitCommonControlsAndContainers();
    SetRegistryKey("应用程序向导生成的本地应用程序");

    CUpateLumoDataDlg dialog;
    RunMainDialog(dialog);
    return false;
}

}  // namespace update::dialog
