// What a program's "浏览..." button asks of the open-file dialog.
#pragma once

#include <platform/ui/PromptService.h>

#include <string>

namespace uitest {

// The request has the title and the one filter, filter index 1, OFN_EXPLORER |
// OFN_FILEMUSTEXIST, a 520-byte path buffer starting empty and no initial folder.
void ExpectBrowseRequest(const platform::ui::OpenFileRequest& request, const std::string& title,
                         const platform::ui::FileFilter& filter);

}  // namespace uitest
