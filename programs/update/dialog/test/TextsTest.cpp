// The font the dialogs resolve to draws every character of the program's texts.
#include <DialogTemplates.h>

#include <platform/ui/testing/FontCoverage.h>

#include <gtest/gtest.h>

namespace update::dialog {
namespace {

TEST(ProgramTexts, TheDialogFontCoversEveryCharacterShown)
{
    // Both templates are passed, so the font each one resolves to is checked. The texts are the
    // program's messages, with sample values such as a chip ID and error codes in their variable
    // parts, plus the browse title and the About item.
    uitest::ExpectFontCoversEveryCharacter({&MainDialogTemplate(), &AboutDialogTemplate()},
                                           {
                                               "系统中存在多把加密锁，请只插入一把锁后再进行操作。",
                                               "未找到加密锁,请插入加密锁后，再进行操作。",
                                               "返回加密狗芯片唯一ID时错误,错误码为：-50",
                                               "未找到芯片ID为“0A”的加密锁，请插入对应的授权锁后再进行操作。",
                                               "已成功对加密狗进行了更新。",
                                               ",错误码是：-1179",
                                               "请选择要更新的DATA文件...",
                                               "关于 UpateLumoData(&A)...",
                                           });
}

}  // namespace
}  // namespace update::dialog
