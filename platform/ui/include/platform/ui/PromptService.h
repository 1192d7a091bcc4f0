// The one seam through which every message box and every open-file dialog of the
// programs goes. The Qt framework installs a service that shows real widgets; tests
// install ScriptedPrompts, which answers from a queue and records what was asked.
// This part needs no Qt, so headless program logic can prompt through it too.
#pragma once

#include <platform/kernel.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Buttons of a message box: the low four bits of its MB_ style.
inline constexpr UINT MB_OKCANCEL = 0x00000001u;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002u;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003u;
inline constexpr UINT MB_YESNO = 0x00000004u;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005u;
inline constexpr UINT MB_TYPEMASK = 0x0000000Fu;

// Answers besides IDOK.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class PromptIcon { None, Error, Question, Warning, Information };
enum class PromptButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

// The icon and the buttons an MB_ style asks for (an unknown value counts as none / OK).
PromptIcon IconOf(UINT type);
PromptButtons ButtonsOf(UINT type);
// The answer of a box that is closed without a choice: IDCANCEL where there is a
// cancel button, IDNO for yes/no, IDOK otherwise.
int DismissAnswer(UINT type);

// Open-file dialog flags.
inline constexpr DWORD OFN_READONLY = 0x00000001u;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004u;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008u;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800u;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000u;
inline constexpr DWORD OFN_EXPLORER = 0x00080000u;

// One entry of a file dialog's filter list: the text shown and the patterns,
// separated by ';' as the platform writes them ("*.dat;").
struct FileFilter {
    std::string description;
    std::string patterns;
    bool operator==(const FileFilter&) const = default;
};

// Splits the platform's filter text, pairs of NUL-terminated strings ending with an
// empty string ("DATA Files (*.dat)\0*.dat;\0\0"). A description without patterns
// is dropped.
std::vector<FileFilter> FiltersFromPairs(std::string_view pairs);

// The patterns of one filter as a list ("*.dat;" gives {"*.dat"}).
std::vector<std::string> PatternsOf(const FileFilter& filter);

// What a program asks of an open-file dialog. Texts are UTF-8.
struct OpenFileRequest {
    std::string title;
    std::vector<FileFilter> filters;
    unsigned filterIndex = 1;      // 1-based, as the platform counts
    DWORD flags = 0;               // OFN_*
    std::string initialDirectory;  // empty: the dialog's own choice
    std::string initialFile;       // the path buffer's starting content
    size_t pathBufferSize = 520;   // bytes, the NUL included
    bool operator==(const OpenFileRequest&) const = default;
};

class PromptService {
public:
    virtual ~PromptService() = default;

    // Shows one message box. text and caption are UTF-8; type is the MB_ style.
    // Returns the button pressed (IDOK, ...).
    virtual int MessageBox(const std::string& text, const std::string& caption, UINT type) = 0;

    // Shows an open-file dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> OpenFileName(const OpenFileRequest& request) = 0;
};

// The service in force: the one set by SetPrompts, else the one set by
// SetDefaultPrompts (the Qt framework sets itself there), else a headless one that
// writes message boxes to standard error and cancels file dialogs.
PromptService& Prompts();

// Puts a service in force above the default (a test's scripted one); nullptr removes
// it. Returns the one set before. The service must outlive its time in force.
PromptService* SetPrompts(PromptService* service);

// The service used when none is set by SetPrompts; nullptr: the headless one.
PromptService* SetDefaultPrompts(PromptService* service);

// Puts a service in force for one scope and restores the previous one.
class ScopedPrompts {
public:
    explicit ScopedPrompts(PromptService& service) : previous_(SetPrompts(&service)) {}
    ~ScopedPrompts() { SetPrompts(previous_); }
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    PromptService* previous_;
};

// An open-file dialog through the service in force. A chosen path that does not fit
// the request's path buffer (with its NUL) is refused as the platform refuses it:
// no path.
std::optional<std::string> ChooseOpenFile(const OpenFileRequest& request);

}  // namespace platform::ui
