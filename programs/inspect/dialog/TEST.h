// The inspection program's application object, its one native key client and the
// key-state flag its colours follow. Static initialisation builds the application
// object first, so that a message box about a system library that cannot be loaded
// is routed like every other box.
#pragma once

#include <keyclient/Lumo.h>
#include <platform/ui/App.h>

namespace inspect::dialog {

class CTESTApp : public platform::ui::CWinApp {
public:
    CTESTApp();
    // Shows the main dialog modally; false, so the program ends when it closes.
    bool InitInstance() override;
};

}  // namespace inspect::dialog

extern inspect::dialog::CTESTApp theApp;
extern keyclient::Lumo g_lumo;
// Whether the last check that reached the function-number query found a Lumo key.
extern bool g_bKeyStateOk;
