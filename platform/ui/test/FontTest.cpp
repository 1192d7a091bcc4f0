// The fonts the templates name resolve to a face that draws the programs' Chinese texts.
#include <platform/ui/Fonts.h>

#include <QFont>
#include <QFontInfo>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(Fonts, AnInstalledFaceCoversTheChineseTexts)
{
    // Without an installed face covering Simplified Chinese nothing below can pass, so the test
    // stops with that reason.
    ASSERT_FALSE(InstalledCjkFamily().empty()) << "no installed font covers Simplified Chinese";
    for (const char* face : {"MS Shell Dlg", "宋体"}) {
        QFont font = ResolveFont(face, 9);
        // QRawFont answers coverage per code point for the face the request actually resolved to,
        // which may differ from the name asked for.
        QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << face;
        for (const char* text : {"错误码是", "系统中存在多把加密锁，请只插入一把锁后再进行操作。", "浏览...",
                                 "获取加密狗唯一ID", "已复制ID到剪粘板中了。"}) {
            for (char32_t character : QString::fromUtf8(text).toUcs4())
                EXPECT_TRUE(raw.supportsCharacter(character))
                    << face << " -> " << QFontInfo(font).family().toStdString() << " lacks U+" << std::hex
                    << static_cast<unsigned>(character);
        }
        // The point size asked for is kept even when the face is substituted.
        EXPECT_EQ(font.pointSize(), 9);
    }
}
