// The application object of a dialog program: built by static initialisation, its
// InitInstance shows the main dialog; the program ends when InitInstance returns
// false or the last window closes.
#pragma once

#include <platform/kernel.h>
#include <platform/ui/MessageBoxRouting.h>

#include <memory>
#include <string>

namespace platform::ui {

class CDialog;

class CWinApp {
public:
    // appName: the program's name, the caption of its message boxes. Making the
    // object routes the platform's MessageBoxA through the prompt service and puts
    // the Qt prompts in force as the default, so a message box shown during static
    // initialisation (after this object is built) is a real one.
    explicit CWinApp(const std::string& appName);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The program's start. Returns false to end the program once it returns.
    virtual bool InitInstance();
    // The program's end; its result is the exit code.
    virtual int ExitInstance();

    // Records the registry key the framework would keep its settings under; nothing is stored.
    void SetRegistryKey(const std::string& key);
    const std::string& RegistryKey() const { return registryKey_; }
    const std::string& AppName() const { return appName_; }

    // The start of a program on the common controls: InitCommonControlsEx with
    // ICC_WIN95_CLASSES, the framework's InitInstance, control containers enabled.
    void InitCommonControlsAndContainers();
    // Makes the dialog the main window and runs it modally with the screenshot
    // diagnostic armed; the main window is cleared when it closes.
    void RunMainDialog(CDialog& dialog);

    CDialog* m_pMainWnd = nullptr;

private:
    std::string appName_;
    std::string registryKey_;
    MessageBoxRouting routing_;
};

// The application object built last (nullptr when none is alive).
CWinApp* AfxGetApp();
// Control containers need nothing on this platform.
inline void AfxEnableControlContainer() {}

// The program's main: makes the Qt application, runs InitInstance of the application
// object and, when it returns true, the event loop; returns the exit code.
int AfxWinMain(int argc, char** argv);

// Asks the running modal loops to end (DoModal then returns -1) and sets the
// program's exit code; a dialog that has not started its loop yet ends at once.
void PostQuitMessage(int exitCode);
bool QuitPosted();
int QuitCode();
// Forgets a posted quit (a test runs the next program start in the same process).
void ResetQuit();

// The program's name: the application object's, else the executable's file name.
std::string ProgramName();

// Makes sure a Qt application object exists for as long as the returned object
// lives (one made here is removed with it; an existing one is left alone).
class ApplicationScope {
public:
    ApplicationScope();
    ~ApplicationScope();
    ApplicationScope(const ApplicationScope&) = delete;
    ApplicationScope& operator=(const ApplicationScope&) = delete;

private:
    struct Owned;
    std::unique_ptr<Owned> owned_;
};

// Common controls need no initialisation on this platform.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
inline constexpr DWORD ICC_WIN95_CLASSES = 0x000000FFu;
inline BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) { return TRUE; }

}  // namespace platform::ui
