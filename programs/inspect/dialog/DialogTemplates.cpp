/*
 * Builds the program's two dialog templates once each, as function-local statics, and hands out
 * references to them. The main dialog is a fixed table of controls whose order is also the tab
 * order; every answer edit shares the read-only, horizontally scrolling style. The About box and
 * the About menu string both come from kAboutTexts, so the box's caption and version line and the
 * menu item are always built from the same three texts.
 */
#include "DialogTemplates.h"

#include "Resource.h"

#include <platform/ui/AboutBox.h>

namespace inspect::dialog {

using platform::ui::ControlKind;
using platform::ui::DialogTemplate;
using platform::ui::IDC_STATIC;

namespace {

// Every edit shows an answer: single line, read-only, scrolling horizontally (still a
// tab stop, so its text can be selected and copied).
constexpr DWORD kAnswerEdit = platform::ui::ES_READONLY | platform::ui::ES_AUTOHSCROLL;

// The About box's caption and version line, and string 101, its item on the system menu.
constexpr platform::ui::AboutBoxTexts kAboutTexts{"关于 TEST", "TEST 1.0 版", "关于 TEST(&A)..."};

}  // namespace

// The static is built on the first call, so every dialog and test that asks for it gets the same
// object for the rest of the program's life.
const DialogTemplate& MainDialogTemplate()
{
    // Template order is tab order.
    static const DialogTemplate dialog{
        IDD_TEST_DIALOG,
        "Lumo检查工具",
        "宋体",
        9,
        342,
        238,
        false,
        true,
        false,
        {
            {IDC_CHECK_KEY, ControlKind::PushButton, "检查Lumo锁", 127, 210, 87, 21},
            {IDC_ID, ControlKind::Edit, "", 81, 40, 106, 16, kAnswerEdit},
            {IDC_VERSION, ControlKind::Edit, "", 81, 65, 46, 16, kAnswerEdit},
            {IDC_FUNC_VER, ControlKind::Edit, "", 81, 90, 46, 16, kAnswerEdit},
            {IDC_STATIC, ControlKind::GroupBox, "", 7, 7, 325, 199},
            {IDC_ID_LABEL, ControlKind::Label, "锁ID号：", 20, 44, 33, 8},
            {IDC_STATIC, ControlKind::Label, "锁版本号：", 19, 70, 41, 8},
            {IDC_STATIC, ControlKind::Label, "锁功能号：", 19, 96, 41, 8},
            {IDC_STATIC, ControlKind::Label, "是否Lumo锁：", 20, 148, 41, 8},
            {IDC_KEY_STATE, ControlKind::Edit, "", 81, 140, 128, 17, kAnswerEdit},
            {IDC_DOWNLOAD_HINT, ControlKind::Label, "不同的下载密钥对应不同的下载码", 78, 190, 121, 8},
            {IDC_DOWNLOAD_CODE, ControlKind::Edit, "", 79, 166, 130, 17, kAnswerEdit},
            {IDC_STATIC, ControlKind::Label, "下载码：", 20, 174, 33, 8},
            {IDC_CHIP_ID, ControlKind::Edit, "", 79, 15, 174, 16, kAnswerEdit},
            {IDC_CHIP_ID_LABEL, ControlKind::Label, "锁芯片ID：", 18, 18, 41, 8},
            {IDC_COS, ControlKind::Edit, "", 81, 115, 126, 16, kAnswerEdit},
            {IDC_COS_LABEL, ControlKind::Label, "锁COS核心：", 20, 122, 45, 8},
        }};
    return dialog;
}

const DialogTemplate& AboutDialogTemplate()
{
    // Uses the same kAboutTexts that RegisterProgramStrings registers, so the box and its
    // system-menu item cannot show different texts.
    static const DialogTemplate dialog = platform::ui::AboutBoxTemplate(kAboutTexts, platform::ui::WideAboutBox(14));
    return dialog;
}

// Called from the application object's constructor, before any dialog exists, so string 101 is
// already in the table when the main dialog adds its About item.
void RegisterProgramStrings() { platform::ui::RegisterAboutBoxStrings(kAboutTexts); }

}  // namespace inspect::dialog
