// The prompt service in force, and the headless fallback used when none is set.
#include <platform/ui/PromptService.h>

#include <atomic>
#include <cstdio>

namespace platform::ui {
namespace {

// Without a user interface: message boxes go to standard error, file dialogs are cancelled.
class HeadlessPrompts : public PromptService {
public:
    // Writes one "caption: text" line to standard error and returns the answer that closing the
    // box would give. For example, MB_YESNO gives IDNO and MB_OK gives IDOK. The flush makes the
    // line appear even if the process stops soon after.
    int MessageBox(const std::string& text, const std::string& caption, UINT type) override
    {
        std::string line = caption + ": " + text + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return DismissAnswer(type);
    }
    // A headless run has no file to offer, so every open dialog counts as cancelled.
    std::optional<std::string> OpenFileName(const OpenFileRequest&) override { return std::nullopt; }
};

// A service set with SetPrompts takes precedence over the one set with SetDefaultPrompts, and null
// means that slot is unset. Both slots are atomic, so either can be swapped from another thread.
std::atomic<PromptService*> g_override{nullptr};
std::atomic<PromptService*> g_default{nullptr};

}  // namespace

// Lookup order is the override, then the default, then the headless fallback.
PromptService& Prompts()
{
    if (PromptService* service = g_override.load())
        return *service;
    if (PromptService* service = g_default.load())
        return *service;
    // The function-local static is created once on first use and is never deleted here, so it
    // outlives static destruction.
    static HeadlessPrompts* const headless = new HeadlessPrompts;
    return *headless;
}

// Returns the previous service so a caller can restore it later. Passing null clears the override.
PromptService* SetPrompts(PromptService* service) { return g_override.exchange(service); }

PromptService* SetDefaultPrompts(PromptService* service) { return g_default.exchange(service); }

std::optional<std::string> ChooseOpenFile(const OpenFileRequest& request)
{
    std::optional<std::string> path = Prompts().OpenFileName(request);
    // An empty path is treated as a cancel. A path must also leave room for a terminator: with
    // pathBufferSize 520, a path of at most 519 characters is accepted.
    if (path && (path->empty() || path->size() + 1 > request.pathBufferSize))
        return std::nullopt;
    return path;
}

PromptIcon IconOf(UINT type)
{
    // Only the icon bits take part. A combination not listed below gives None.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return PromptIcon::Error;
    case MB_ICONQUESTION: return PromptIcon::Question;
    case MB_ICONWARNING: return PromptIcon::Warning;
    case MB_ICONINFORMATION: return PromptIcon::Information;
    default: return PromptIcon::None;
    }
}

PromptButtons ButtonsOf(UINT type)
{
    // MB_OK and any value not listed below map to a single Ok button.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return PromptButtons::OkCancel;
    case MB_ABORTRETRYIGNORE: return PromptButtons::AbortRetryIgnore;
    case MB_YESNOCANCEL: return PromptButtons::YesNoCancel;
    case MB_YESNO: return PromptButtons::YesNo;
    case MB_RETRYCANCEL: return PromptButtons::RetryCancel;
    default: return PromptButtons::Ok;
    }
}

// Gives the result of dismissing the box without choosing: Cancel where there is one, then No,
// then Abort, otherwise OK.
int DismissAnswer(UINT type)
{
    switch (ButtonsOf(type)) {
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
    case PromptButtons::RetryCancel: return IDCANCEL;
    case PromptButtons::YesNo: return IDNO;
    case PromptButtons::AbortRetryIgnore: return IDABORT;
    case PromptButtons::Ok: break;
    }
    return IDOK;
}

}  // namespace platform::ui
