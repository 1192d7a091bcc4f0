/*
 * Lets the user pick an existing file through the current prompt service and writes the chosen
 * path into a dialog member.
 */
#include <platform/ui/BrowseForFile.h>
#include <platform/ui/Dialog.h>
#include <platform/ui/PromptService.h>

#include <optional>

namespace platform::ui {

void BrowseForExistingFile(CDialog& dialog, const std::string& title, std::string_view filterPairs, std::string& path)
{
    OpenFileRequest request;
    request.title = title;
    request.filters = FiltersFromPairs(filterPairs);
    request.filterIndex = 1;
    request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    request.pathBufferSize = 520;
    if (std::optional<std::string> chosen = ChooseOpenFile(request)) {
        // Saving first copies any edits in the other controls into their members, so the reload
        // that follows does not overwrite them with stale values. A cancel leaves both the members
        // and the controls untouched.
        dialog.UpdateData(true);
        path = *chosen;
        dialog.UpdateData(false);
    }
}

}  // namespace platform::ui
