// The framework's message boxes: the program's name as the caption unless one is given.
#include <platform/ui/App.h>
#include <platform/ui/MessageBox.h>
#include <platform/ui/PromptService.h>

namespace platform::ui {

int AfxMessageBox(const std::string& text, UINT type) { return Prompts().MessageBox(text, ProgramName(), type); }

int ShowMessageBox(const std::string& text, const std::string& caption, UINT type)
{
    return Prompts().MessageBox(text, caption.empty() ? ProgramName() : caption, type);
}

}  // namespace platform::ui
