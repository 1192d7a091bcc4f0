/*
 * Checks that the font resolved from the first dialog's font name and point size has a glyph for
 * every character the program shows: the given texts plus every dialog's caption and control
 * texts, spaces excepted. The check stops at once if no CJK family is installed, the dialog list
 * is empty or the raw font is invalid. Each uncovered character is reported with the font's family
 * and its code point.
 */
#include <platform/ui/testing/FontCoverage.h>

#include <platform/ui/Fonts.h>

#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

namespace uitest {

void ExpectFontCoversEveryCharacter(const std::vector<const platform::ui::DialogTemplate*>& dialogs,
                                    std::vector<std::string> texts)
{
    ASSERT_FALSE(platform::ui::InstalledCjkFamily().empty()) << "no installed font covers Simplified Chinese";
    ASSERT_FALSE(dialogs.empty());
    for (const platform::ui::DialogTemplate* dialog : dialogs) {
        texts.push_back(dialog->caption);
        for (const platform::ui::ControlTemplate& control : dialog->controls)
            texts.push_back(control.text);
    }
    const QFont font = platform::ui::ResolveFont(dialogs.front()->fontName, dialogs.front()->pointSize);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (const std::string& text : texts)
        for (char32_t character : QString::fromStdString(text).toUcs4())
            EXPECT_TRUE(character == U' ' || raw.supportsCharacter(character))
                << QFontInfo(font).family().toStdString() << " lacks U+" << std::hex << static_cast<unsigned>(character)
                << " of " << text;
}

}  // namespace uitest
