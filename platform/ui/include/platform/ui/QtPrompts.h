// The prompt service that shows real widgets: a message box and the file dialog.
#pragma once

#include <platform/ui/PromptService.h>

namespace platform::ui {

class QtPrompts : public PromptService {
public:
    int MessageBox(const std::string& text, const std::string& caption, UINT type) override;
    std::optional<std::string> OpenFileName(const OpenFileRequest& request) override;

    // The one instance the framework puts in force.
    static QtPrompts& Instance();
};

}  // namespace platform::ui
