// The update program's application object and its one native key client. Static
// initialisation builds both, the application object first, so that a message box
// about a system library that cannot be loaded is routed like every other box and
// shows before the dialog.
#pragma once

#include <keyclient/Lumo.h>
#include <platform/ui/App.h>

namespace update::dialog {

class CUpateLumoDataApp : public platform::ui::CWinApp {
public:
    CUpateLumoDataApp();
    // Shows the main dialog modally; false, so the program ends when it closes.
    bool InitInstance() override;
};

}  // namespace update::dialog

extern update::dialog::CUpateLumoDataApp theApp;
extern keyclient::Lumo g_lumo;
