// The font the dialogs resolve to draws every character of the program's texts.
#include <DialogTemplates.h>

#include <platform/ui/Fonts.h>

#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace updater::dialog {
namespace {

TEST(ProgramTexts, TheDialogFontCoversEveryCharacterShown)
{
    // Checked first so that a machine without a CJK font fails with one message instead of one per
    // character.
    ASSERT_FALSE(platform::ui::InstalledCjkFamily().empty()) << "no installed font covers Simplified Chinese";
    std::vector<std::string> texts = {
        "系统中存在多把加密锁，请只插入一把锁后再进行操作。",
        "未找到加密锁,请插入加密锁后，再进行操作。",
        "返回加密狗芯片唯一ID时错误,错误码为：-50",
        "未找到芯片ID为“0A”的加密锁，请插入对应的授权锁后再进行操作。",
        "已成功对加密狗进行了更新。",
        ",错误码是：-1179",
        "请选择要更新的DATA文件...",
        "关于 UpateLumoData(&A)...",
    };
    // Every caption and control text of both dialog templates joins the fixed message texts.
    for (const platform::ui::DialogTemplate* dialog : {&MainDialogTemplate(), &AboutDialogTemplate()}) {
        texts.push_back(dialog->caption);
        for (const platform::ui::ControlTemplate& control : dialog->controls)
            texts.push_back(control.text);
    }
    const QFont font = platform::ui::ResolveFont(MainDialogTemplate().fontName, MainDialogTemplate().pointSize);
    // The raw font is the single font the resolved one maps to, so the check sees that font's own
    // glyphs and not those of fallback families.
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    // toUcs4 yields whole code points, so a character outside the basic plane is checked as one;
    // spaces are exempt.
    for (const std::string& text : texts)
        for (char32_t character : QString::fromStdString(text).toUcs4())
            EXPECT_TRUE(character == U' ' || raw.supportsCharacter(character))
                << QFontInfo(font).family().toStdString() << " lacks U+" << std::hex << static_cast<unsigned>(character)
                << " of " << text;
}

}  // namespace
}  // namespace updater::dialog
