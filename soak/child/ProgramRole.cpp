// The programs' start-up logic with both keys attached: the inspection program's
// check for exactly one key (it finds two) and KeyInfoView's chip-ID button (it
// says so, then shows the default key's chip ID).
#include "Roles.h"

#include <keyclient/OneKey.h>
#include <keyinfo/ChipIdClick.h>
#include <platform/ui/PromptService.h>

#include <cstring>

namespace soak {
namespace {

// Takes every message box as dismissed and keeps the last text: nothing piles up
// over a thousand operations.
class CountingPrompts : public platform::ui::PromptService {
public:
    int MessageBox(const std::string& text, const std::string&, UINT) override
    {
        ++shown;
        lastText = text;
        return IDOK;
    }
    std::optional<std::string> OpenFileName(const platform::ui::OpenFileRequest&) override { return std::nullopt; }

    int shown = 0;
    std::string lastText;
};

class TextBox : public platform::ui::WindowText {
public:
    void SetWindowText(const std::string& text) override { text_ = text; }
    std::string GetWindowText() const override { return text_; }

private:
    std::string text_;
};

class ProgramRole : public Role {
public:
    explicit ProgramRole(const SoakSetting& setting) : setting_(setting), scoped_(prompts_) {}

    void Run(int operation, Checks& checks) override
    {
        if (operation % 2 == 0)
            return StartCheck(operation, checks);
        ChipIdButton(operation, checks);
    }

private:
    void StartCheck(int operation, Checks& checks)
    {
        keyclient::KeyPathBuffer keyPath{};
        checks.Expect(keyclient::FindTheOneKey(client_, keyPath) == keyclient::AttachedKeys::Several, operation,
                      "the inspection program's start did not find two keys");
    }

    void ChipIdButton(int operation, Checks& checks)
    {
        const int shownBefore = prompts_.shown;
        std::string keyPath;
        TextBox chipIdBox;
        checks.Expect(keyinfo::GetChipBntClick(library_, keyPath, chipIdBox) == keyinfo::ClickOutcome::ChipIdShown,
                      operation, "KeyInfoView's button did not show a chip ID");
        checks.Expect(chipIdBox.GetWindowText() == setting_.chipIds[0], operation,
                      "KeyInfoView's button showed another chip ID than the default key's");
        checks.Expect(prompts_.shown == shownBefore + 1 && prompts_.lastText == keyinfo::kSeveralKeysMessage, operation,
                      "KeyInfoView's button did not say once that there are several keys");
    }

    SoakSetting setting_;
    CountingPrompts prompts_;
    platform::ui::ScopedPrompts scoped_;
    keyclient::Lumo client_;
    keylib::Lumo library_;
};

}  // namespace

std::unique_ptr<Role> MakeProgramRole(const SoakSetting& setting) { return std::make_unique<ProgramRole>(setting); }

}  // namespace soak
