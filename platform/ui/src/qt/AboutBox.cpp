/*
 * Builds the about dialog's template from caller-supplied texts and layout: a 9-point font, the
 * main icon, a version label and a default OK button. It also registers the text of the menu item
 * under IDS_ABOUTBOX.
 */
#include <platform/ui/AboutBox.h>
#include <platform/ui/AboutDialogPattern.h>
#include <platform/ui/Resources.h>

namespace platform::ui {

DialogTemplate AboutBoxTemplate(const AboutBoxTexts& texts, const AboutBoxLayout& layout)
{
    return DialogTemplate{
        IDD_ABOUTBOX,
        texts.caption,
        layout.fontName,
        9,
        layout.cx,
        layout.cy,
        false,
        true,
        false,
        {
            {IDC_STATIC, ControlKind::Icon, "", layout.iconX, layout.iconY, 21, 20, 0, IDR_MAINFRAME},
            {IDC_STATIC, ControlKind::Label, texts.versionLine, layout.labelX, layout.labelY, layout.labelCx, 8},
            {IDOK_BUTTON, ControlKind::DefPushButton, "确定", layout.okX, layout.okY, 50, layout.okCy},
        }};
}

// AppendAboutItem adds no menu item when this string loads empty.
void RegisterAboutBoxStrings(const AboutBoxTexts& texts) { RegisterStrings({{IDS_ABOUTBOX, texts.menuItem}}); }

}  // namespace platform::ui
