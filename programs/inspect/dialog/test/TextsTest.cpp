// The font the dialogs resolve to draws every character of the program's texts.
#include <DialogTemplates.h>

#include <inspect/KeyAnswers.h>
#include <keyclient/OneKey.h>

#include <platform/ui/testing/FontCoverage.h>

#include <gtest/gtest.h>

namespace inspect::dialog {
namespace {

// The texts a dialog or box can show: the templates supply their own captions and controls, and
// the list adds the start's two key-count messages, the check's stop messages, the state and
// replacement texts, and the About menu item, which exists only in the string table.
TEST(InspectionTexts, TheDialogFontCoversEveryCharacterShown)
{
    uitest::ExpectFontCoversEveryCharacter({&MainDialogTemplate(), &AboutDialogTemplate()},
                                           {
                                               keyclient::kSeveralKeysMessage,
                                               keyclient::kNoKeyMessage,
                                               kIdFailedMessage,
                                               kVersionFailedMessage,
                                               kKeyStateOk,
                                               kNotALumoKey,
                                               kNoDownloadCode,
                                               kNoChipId,
                                               kNoCosInfo,
                                               "关于 TEST(&A)...",
                                           });
}

}  // namespace
}  // namespace inspect::dialog
