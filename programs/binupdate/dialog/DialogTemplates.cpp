#include "DialogTemplates.h"

#include "Resource.h"

#include <platform/ui/AboutBox.h>

namespace binupdate::dialog {

using platform::ui::ControlKind;
using platform::ui::DialogTemplate;
using platform::ui::ES_AUTOHSCROLL;
using platform::ui::IDC_STATIC;
using platform::ui::WS_BORDER;

namespace {

// The About box's caption and version line, and string 101, its item on the system menu.
constexpr platform::ui::AboutBoxTexts kAboutTexts{"关于 LumoRemoteAuthTool", "LumoRemoteAuthTool 1.0 版",
                                                  "关于 LumoRemoteAuthTool(&A)..."};

}  // namespace

const DialogTemplate& MainDialogTemplate()
{
    // Template order is tab order: edit 1001 is the first tab stop, edit 1000 the last,
    // though it sits beside the first label. Neither button is the default button.
    static const DialogTemplate dialog{
        IDD_LUMOREMOTEAUTHTOOL_DIALOG,
        "LumoRemoteAuthTool",
        "宋体",
        9,
        320,
        115,
        true,
        true,
        false,
        {
            {IDC_STATIC, ControlKind::Label, "请输入验证码，以核对正确的加密狗：", 15, 14, 137, 8},
            {IDC_STATIC, ControlKind::Label, "请选择要远程更新的BIN文件：", 17, 41, 109, 8},
            {IDC_BIN_FILE, ControlKind::Edit, "", 16, 59, 235, 17, WS_BORDER | ES_AUTOHSCROLL},
            {IDC_BROWSE, ControlKind::PushButton, "浏览...", 259, 60, 50, 16},
            {IDC_UPDATE, ControlKind::PushButton, "更新", 122, 85, 75, 23},
            {IDC_VER_CODE, ControlKind::Edit, "", 154, 9, 80, 18, WS_BORDER | ES_AUTOHSCROLL},
        }};
    return dialog;
}

const DialogTemplate& AboutDialogTemplate()
{
    static const DialogTemplate dialog = platform::ui::AboutBoxTemplate(kAboutTexts, platform::ui::WideAboutBox(16));
    return dialog;
}

void RegisterProgramStrings() { platform::ui::RegisterAboutBoxStrings(kAboutTexts); }

}  // namespace binupdate::dialog
