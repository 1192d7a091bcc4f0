// The BIN update program's application object. The program has no global key
// client: each update builds its own.
#pragma once

#include <platform/ui/App.h>

namespace binupdate::dialog {

class CLumoRemoteAuthToolApp : public platform::ui::CWinApp {
public:
    CLumoRemoteAuthToolApp();
    // Shows the main dialog modally; false, so the program ends when it closes.
    bool InitInstance() override;
};

}  // namespace binupdate::dialog

extern binupdate::dialog::CLumoRemoteAuthToolApp theApp;
