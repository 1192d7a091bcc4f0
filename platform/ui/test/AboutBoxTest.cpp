// The About box the programs build from their texts: its control table in each of the
// layouts, and the About item it puts into the string table.
#include <platform/ui/AboutBox.h>
#include <platform/ui/AboutDialogPattern.h>
#include <platform/ui/Dialog.h>
#include <platform/ui/Resources.h>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Builds the About box template for three sets of program texts and checks its fixed fields, its
// control table and its string-table item.
TEST(AboutBox, EachLayoutGivesTheControlTableItsProgramsExpect)
{
    struct Case {
        const char* name;
        AboutBoxTexts texts;
        AboutBoxLayout layout;
        const char* fontName;
        int cx, cy;
        std::vector<ControlTemplate> controls;
    };
    // The square layout uses MS Shell Dlg at 170 by 62. Both wide layouts use 宋体 at 235 by 55 and
    // differ only in the OK button height passed to WideAboutBox, 14 or 16. The label shows the
    // texts' second entry and the caption shows the first.
    const Case cases[] = {
        {"square",
         {"关于 UpateLumoData", "UpateLumoData，1.0 版", "关于 UpateLumoData(&A)..."},
         kSquareAboutBox,
         "MS Shell Dlg",
         170,
         62,
         {
             {IDC_STATIC, ControlKind::Icon, "", 14, 14, 21, 20, 0, IDR_MAINFRAME},
             {IDC_STATIC, ControlKind::Label, "UpateLumoData，1.0 版", 42, 14, 114, 8},
             {IDOK_BUTTON, ControlKind::DefPushButton, "确定", 113, 41, 50, 14},
         }},
        {"wide, OK 14 high",
         {"关于 TEST", "TEST 1.0 版", "关于 TEST(&A)..."},
         WideAboutBox(14),
         "宋体",
         235,
         55,
         {
             {IDC_STATIC, ControlKind::Icon, "", 11, 17, 21, 20, 0, IDR_MAINFRAME},
             {IDC_STATIC, ControlKind::Label, "TEST 1.0 版", 40, 10, 119, 8},
             {IDOK_BUTTON, ControlKind::DefPushButton, "确定", 178, 7, 50, 14},
         }},
        {"wide, OK 16 high",
         {"关于 LumoRemoteAuthTool", "LumoRemoteAuthTool 1.0 版", "关于 LumoRemoteAuthTool(&A)..."},
         WideAboutBox(16),
         "宋体",
         235,
         55,
         {
             {IDC_STATIC, ControlKind::Icon, "", 11, 17, 21, 20, 0, IDR_MAINFRAME},
             {IDC_STATIC, ControlKind::Label, "LumoRemoteAuthTool 1.0 版", 40, 10, 119, 8},
             {IDOK_BUTTON, ControlKind::DefPushButton, "确定", 178, 7, 50, 16},
         }},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, since all three cases share one loop.
        SCOPED_TRACE(c.name);
        const DialogTemplate about = AboutBoxTemplate(c.texts, c.layout);
        EXPECT_EQ(about.id, IDD_ABOUTBOX);
        EXPECT_EQ(about.caption, c.texts.caption);
        EXPECT_EQ(about.fontName, c.fontName);
        EXPECT_EQ(about.pointSize, 9);
        EXPECT_EQ(about.cx, c.cx);
        EXPECT_EQ(about.cy, c.cy);
        // No layout is centred; each has a system menu and no minimize box.
        EXPECT_FALSE(about.centred);
        EXPECT_TRUE(about.systemMenu);
        EXPECT_FALSE(about.minimizeBox);
        // Compares the whole vector, so the order of the controls counts too.
        EXPECT_EQ(about.controls, c.controls);

        // Registration puts the menu item under IDS_ABOUTBOX; each case overwrites the text left
        // by the previous one.
        RegisterAboutBoxStrings(c.texts);
        EXPECT_EQ(LoadString(IDS_ABOUTBOX), c.texts.menuItem);
    }
}

}  // namespace
