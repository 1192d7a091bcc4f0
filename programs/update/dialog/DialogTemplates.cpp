/*
 * Builds the update program's main dialog and About box as template tables and registers the About
 * item's string. Each template is made on the first call and the same one is returned after that.
 * The About box and its menu string both come from kAboutTexts, so its caption, version line and
 * menu item are kept in one place.
 */
#include "DialogTemplates.h"

#include "Resource.h"

#include <platform/ui/AboutBox.h>

namespace update::dialog {

using platform::ui::ControlKind;
using platform::ui::DialogTemplate;
using platform::ui::ES_AUTOHSCROLL;
using platform::ui::IDC_STATIC;

namespace {

// The About box's caption and version line, and string 101, its item on the system menu.
constexpr platform::ui::AboutBoxTexts kAboutTexts{"关于 UpateLumoData", "UpateLumoData，1.0 版",
                                                  "关于 UpateLumoData(&A)..."};

}  // namespace

// The function-local static is built once, on the first call, and the returned reference stays
// valid for the rest of the program.
const DialogTemplate& MainDialogTemplate()
{
    // Template order is tab order.
    static const DialogTemplate dialog{
        IDD_UPATELUMODATA_DIALOG,
        "Lumo远程更新数据工具",
        "MS Shell Dlg",
        9,
        335,
        135,
        true,
        true,
        false,
        {
            {IDC_FILE, ControlKind::Edit, "", 14, 51, 232, 15, ES_AUTOHSCROLL},
            {IDC_BROWSE, ControlKind::PushButton, "浏览...", 260, 49, 68, 20},
            {IDC_GET_CHIP_ID, ControlKind::PushButton, "获取加密狗唯一ID", 260, 14, 68, 20},
            {IDC_CHIP_ID, ControlKind::Edit, "", 80, 17, 165, 15, ES_AUTOHSCROLL},
            {IDC_STATIC, ControlKind::Label, "请选择要远程更新的数据文件：", 14, 37, 98, 8},
            {IDC_UPDATE, ControlKind::PushButton, "更新", 135, 81, 65, 20},
            {IDC_STATIC, ControlKind::Label, "加密狗芯片唯一ID：", 14, 20, 63, 8},
            {IDC_STATUS, ControlKind::Label, "提示：用于远程更新加密狗中的数据", 7, 117, 321, 11},
        }};
    return dialog;
}

const DialogTemplate& AboutDialogTemplate()
{
    static const DialogTemplate dialog = platform::ui::AboutBoxTemplate(kAboutTexts, platform::ui::kSquareAboutBox);
    return dialog;
}

// The string registered here is the same one the About box template uses for its item on the
// system menu.
void RegisterProgramStrings() { platform::ui::RegisterAboutBoxStrings(kAboutTexts); }

}  // namespace update::dialog
