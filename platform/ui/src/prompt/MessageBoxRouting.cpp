// MessageBoxA of the platform, shown through the prompt service.
#include <platform/ui/MessageBoxRouting.h>

#include <platform/ansi.h>
#include <platform/ui/PromptService.h>

namespace platform::ui {
namespace {

int ShowAnsiMessageBox(const char* text, const char* caption, unsigned type)
{
    // A null text or caption is shown as empty; both go from ANSI to UTF-8, and Prompts() is asked
    // at each call, so the service in force then shows the box.
    return Prompts().MessageBox(platform::ansi::FromAnsi(text != nullptr ? text : ""),
                                platform::ansi::FromAnsi(caption != nullptr ? caption : ""), type);
}

}  // namespace

MessageBoxRouting::MessageBoxRouting() : previous_(platform::SetMessageBoxHandler(&ShowAnsiMessageBox)) {}

// Puts back the handler that was set before this object was built, so the routing ends with the
// object.
MessageBoxRouting::~MessageBoxRouting() { platform::SetMessageBoxHandler(std::move(previous_)); }

}  // namespace platform::ui
