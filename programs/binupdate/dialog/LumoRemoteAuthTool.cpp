/*
 * Holds the program's one application object; its constructor registers the About strings before
 * any dialog is built.
 */
#include "LumoRemoteAuthTool.h"

#include "DialogTemplates.h"
#include "LumoRemoteAuthToolDlg.h"

binupdate::dialog::CLumoRemoteAuthToolApp theApp;

namespace binupdate::dialog {

// Registering here means string 101 exists before InitInstance creates the dialog.
CLumoRemoteAuthToolApp::CLumoRemoteAuthToolApp() : CWinApp("LumoRemoteAuthTool") { RegisterProgramStrings(); }

bool CLumoRemoteAuthToolApp::InitInstance()
{
    InitCommonControlsAndContainers();
    SetRegistryKey("应用程序向导生成的本地应用程序");

    CLumoRemoteAuthToolDlg dialog;
    RunMainDialog(dialog);
    return false;
}

}  // namespace binupdate::dialog
