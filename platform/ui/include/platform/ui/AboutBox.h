// The About box of a dialog program (dialog 100) and the text of its system-menu
// item (string 101), built from the program's texts: the program icon, one line of
// text beside it and the default button "确定", in one of the two layouts the
// programs use.
#pragma once

#include <platform/ui/DialogTemplate.h>

namespace platform::ui {

// A program's texts of its About box (UTF-8).
struct AboutBoxTexts {
    const char* caption;      // the box's caption
    const char* versionLine;  // the label beside the icon
    const char* menuItem;     // string 101, the About item of the system menu
};

// Where the About box puts its controls, in dialog units. The label is 8 high, the
// OK button 50 wide.
struct AboutBoxLayout {
    const char* fontName;
    int cx, cy;                   // the box
    int iconX, iconY;             // the icon, 21 x 20
    int labelX, labelY, labelCx;  // the version line
    int okX, okY, okCy;           // the OK button
};

// 235 x 55 in "宋体": the icon at 11,17, the version line at 40,10 (119 wide), the OK
// button at 178,7 and okCy high.
constexpr AboutBoxLayout WideAboutBox(int okCy) { return {"宋体", 235, 55, 11, 17, 40, 10, 119, 178, 7, okCy}; }

// 170 x 62 in "MS Shell Dlg": the icon at 14,14, the version line at 42,14 (114 wide),
// the OK button at 113,41, 14 high.
inline constexpr AboutBoxLayout kSquareAboutBox{"MS Shell Dlg", 170, 62, 14, 14, 42, 14, 114, 113, 41, 14};

// Dialog IDD_ABOUTBOX with the texts' caption and version line: system menu, not
// centred, no minimise box; icon, label, OK in template order.
DialogTemplate AboutBoxTemplate(const AboutBoxTexts& texts, const AboutBoxLayout& layout);

// Puts the texts' About item into the string table as string IDS_ABOUTBOX.
void RegisterAboutBoxStrings(const AboutBoxTexts& texts);

}  // namespace platform::ui
