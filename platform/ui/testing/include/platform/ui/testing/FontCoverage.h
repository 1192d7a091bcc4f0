// A program's texts drawn in its dialogs' font.
#pragma once

#include <platform/ui/DialogTemplate.h>

#include <string>
#include <vector>

namespace uitest {

// Every character of the texts and of the dialogs' captions and control texts
// (spaces aside) is drawn by the font the first dialog resolves to.
void ExpectFontCoversEveryCharacter(const std::vector<const platform::ui::DialogTemplate*>& dialogs,
                                    std::vector<std::string> texts);

}  // namespace uitest
