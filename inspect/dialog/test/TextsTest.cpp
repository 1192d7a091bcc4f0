// The font the dialogs resolve to draws every character of the program's texts.
#include <DialogTemplates.h>

#include <inspect/KeyAnswers.h>
#include <inspect/StartCheck.h>

#include <platform/ui/Fonts.h>

#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inspect::dialog {
namespace {

TEST(InspectionTexts, TheDialogFontCoversEveryCharacterShown)
{
    // Fails and stops the test at once when InstalledCjkFamily gives an empty name, before any
    // font is resolved.
    ASSERT_FALSE(platform::ui::InstalledCjkFamily().empty()) << "no installed font covers Simplified Chinese";
    // The message constants and the about-menu text; the dialogs' captions and control texts are
    // added below.
    std::vector<std::string> texts = {
        kSeveralKeysMessage, kNoKeyMessage, kIdFailedMessage, kVersionFailedMessage, kKeyStateOk,
        kNotALumoKey,        kNoDownloadCode, kNoChipId,      kNoCosInfo,            "关于 TEST(&A)...",
    };
    // Both templates give their caption and every control's text, so a text added to either
    // template is checked as well.
    for (const platform::ui::DialogTemplate* dialog : {&MainDialogTemplate(), &AboutDialogTemplate()}) {
        texts.push_back(dialog->caption);
        for (const platform::ui::ControlTemplate& control : dialog->controls)
            texts.push_back(control.text);
    }
    // The about dialog's texts are checked against the main dialog's font, resolved from its name
    // and point size.
    const QFont font = platform::ui::ResolveFont(MainDialogTemplate().fontName, MainDialogTemplate().pointSize);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    // Each text is decoded from UTF-8 into code points; a space passes unchecked, and a miss names
    // the family, the code point in hex and the text.
    for (const std::string& text : texts)
        for (char32_t character : QString::fromStdString(text).toUcs4())
            EXPECT_TRUE(character == U' ' || raw.supportsCharacter(character))
                << QFontInfo(font).family().toStdString() << " lacks U+" << std::hex << static_cast<unsigned>(character)
                << " of " << text;
}

}  // namespace
}  // namespace inspect::dialog
