// The application object, the program's main and the posted quit.
#include <platform/ui/App.h>
#include <platform/ui/Dialog.h>
#include <platform/ui/PromptService.h>
#include <platform/ui/QtPrompts.h>
#include <platform/ui/Screenshot.h>

#include "MainLoop.h"
#include "RunningDialogs.h"

#include <QApplication>

#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform::ui {
namespace {

// The constructor sets this pointer, and the destructor clears it only if it still points to
// itself.
std::atomic<CWinApp*> g_app{nullptr};
// Quit state is shared by PostQuitMessage, AfxWinMain and CDialog::DoModal. It stays posted until
// ResetQuit is called.
std::atomic<bool> g_quitPosted{false};
std::atomic<int> g_quitCode{0};
// True only while RunMainLoop is inside exec, so a queued quit exits the main loop only when that
// loop is running.
std::atomic<bool> g_mainLoopRunning{false};

// Qt keeps a reference to argc and the argv array for the application's lifetime.
struct Arguments {
    // argv[0] points into name, and argv[1] stays null as the terminator.
    int argc = 1;
    std::string name = "program";
    char* argv[2] = {nullptr, nullptr};
};

}  // namespace

struct ApplicationScope::Owned {
    Arguments arguments;
    std::unique_ptr<QApplication> application;
};

// Creates and owns a QApplication only when none exists; otherwise the scope does nothing. The
// Owned struct keeps the arguments alive for as long as that application.
ApplicationScope::ApplicationScope()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    owned_ = std::make_unique<Owned>();
    owned_->arguments.name = ProgramName();
    // Members are destroyed in reverse order, so the application goes before the name that argv
    // points into.
    owned_->arguments.argv[0] = owned_->arguments.name.data();
    owned_->application = std::make_unique<QApplication>(owned_->arguments.argc, owned_->arguments.argv);
}

ApplicationScope::~ApplicationScope() = default;

CWinApp::CWinApp(const std::string& appName) : appName_(appName)
{
    // The Qt prompts become the default, but an override set with SetPrompts still wins.
    SetDefaultPrompts(&QtPrompts::Instance());
    g_app.store(this);
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Clears the global pointer only if it still refers to this object, so a later application
    // object is not cleared.
    g_app.compare_exchange_strong(self, nullptr);
}

bool CWinApp::InitInstance() { return true; }

int CWinApp::ExitInstance() { return QuitCode(); }

void CWinApp::SetRegistryKey(const std::string& key) { registryKey_ = key; }

void CWinApp::InitCommonControlsAndContainers()
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Calls the base InitInstance directly, not any override.
    CWinApp::InitInstance();
    AfxEnableControlContainer();
}

// m_pMainWnd points at the dialog only while its modal loop runs. The screenshot helper lives
// across DoModal.
void CWinApp::RunMainDialog(CDialog& dialog)
{
    m_pMainWnd = &dialog;
    const ScreenshotOnShow screenshot(dialog);
    dialog.DoModal();
    m_pMainWnd = nullptr;
}

CWinApp* AfxGetApp() { return g_app.load(); }

int AfxWinMain(int argc, char** argv)
{
    // Creates a QApplication only if none exists, and it is destroyed when this function returns.
    std::optional<QApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application.emplace(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    // A quit posted during InitInstance skips the main loop. In that case ExitInstance returns the
    // posted code.
    if (app->InitInstance() && !QuitPosted())
        RunMainLoop();
    return app->ExitInstance();
}

int RunMainLoop()
{
    g_mainLoopRunning.store(true);
    const int result = QApplication::exec();
    g_mainLoopRunning.store(false);
    return result;
}

void PostQuitMessage(int exitCode)
{
    g_quitCode.store(exitCode);
    g_quitPosted.store(true);
    // The queued call runs from the event loop. It ends every running modal dialog, innermost
    // first, and then exits the main loop if one is running. Without an application, only the code
    // and the flag are set.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application,
            [] {
                EndRunningDialogsForQuit();
                if (g_mainLoopRunning.load())
                    QCoreApplication::exit(g_quitCode.load());
            },
            Qt::QueuedConnection);
}

bool QuitPosted() { return g_quitPosted.load(); }

int QuitCode() { return g_quitCode.load(); }

void ResetQuit()
{
    g_quitPosted.store(false);
    g_quitCode.store(0);
}

std::string ProgramName()
{
    if (CWinApp* app = AfxGetApp())
        return app->AppName();
    std::error_code error;
    // Without an application object, the name comes from the executable's link in /proc. If that
    // fails, the name is "program".
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.filename().empty())
        return "program";
    return exe.filename().string();
}

}  // namespace platform::ui
