// The chip-ID read of KeyInfoView's button.
#include <keyinfo/ChipIdClick.h>

#include <platform/ui/PromptService.h>

namespace keyinfo {

namespace {

void ShowError(const char* text) { platform::ui::Prompts().MessageBox(text, kMessageTitle, MB_OK); }

}  // namespace

ClickOutcome GetChipBntClick(keylib::Lumo& lumo, std::string& keyPath, platform::ui::WindowText& txtChipID)
{
    // A second key exists: say so and go on with the default key, key index 0.
    if (lumo.FindPort(1, keyPath) == keylib::result::Success)
        ShowError(kSeveralKeysMessage);
    if (lumo.FindPort(0, keyPath) != keylib::result::Success) {
        ShowError(kNoKeyMessage);
        return ClickOutcome::NoKey;
    }
    std::string chipId;
    if (lumo.GetChipID(chipId, keyPath) != keylib::result::Success) {
        ShowError(kReadErrorMessage);
        return ClickOutcome::ReadFailed;
    }
    txtChipID.SetWindowText(chipId);
    return ClickOutcome::ChipIdShown;
}

}  // namespace keyinfo
