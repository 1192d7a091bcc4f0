// The start checks and the press of ChipIdTool's window.
#include <chipid/ChipIdForm.h>

#include <keylib/KeyAccess.h>
#include <platform/ui/PromptService.h>

#include <utility>

namespace chipid {

ChipIdForm::ChipIdForm(platform::ui::WindowText& text1, CopyToClipboard copy, std::string messageCaption)
    : text1_(text1), copy_(std::move(copy)), messageCaption_(std::move(messageCaption))
{
}

void ChipIdForm::Show(const char* text, unsigned type) const
{
    platform::ui::Prompts().MessageBox(text, messageCaption_, type);
}

void ChipIdForm::Form_Load()
{
    // Several keys: the key path is left naming key index 1, which later presses read.
    if (keylib::FindPort(1, keyPath_) == keylib::result::Success) {
        Show(kSeveralKeysMessage, MB_OK);
        return;
    }
    if (keylib::FindPort(0, keyPath_) != keylib::result::Success) {
        keyPath_.clear();  // a later press reads the first key attached then
        Show(kNoKeyMessage, MB_OK);
        return;
    }
    Command2_Click();
    copyFlag_ = true;  // set whatever the first read gave
}

void ChipIdForm::Command2_Click()
{
    std::string chipId;
    if (keylib::GetChipID(chipId, keyPath_) != keylib::result::Success) {
        Show(kReadErrorMessage, MB_OK);
        return;
    }
    text1_.SetWindowText(chipId);
    if (copyFlag_) {
        copy_(text1_.GetWindowText());
        Show(kCopiedMessage, MB_OK | MB_ICONINFORMATION);
    }
}

}  // namespace chipid
