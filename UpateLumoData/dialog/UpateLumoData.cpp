#include "UpateLumoData.h"

#include "DialogTemplates.h"
#include "UpateLumoDataDlg.h"

// theApp first: building it routes MessageBoxA before g_lumo binds its libraries.
updater::dialog::CUpateLumoDataApp theApp;
keyclient::Lumo g_lumo;

namespace updater::dialog {

CUpateLumoDataApp::CUpateLumoDataApp() : CWinApp("UpateLumoData") { RegisterProgramStrings(); }

bool CUpateLumoDataApp::InitInstance()
{
    InitCommonControlsAndContainers();
    SetRegistryKey("应用程序向导生成的本地应用程序");

    CUpateLumoDataDlg dialog;
    RunMainDialog(dialog);
    return false;
}

}  // namespace updater::dialog
