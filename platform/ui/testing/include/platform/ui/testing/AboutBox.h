// The About box of a program's main dialog, reached through its system menu.
#pragma once

#include <string>

namespace platform::ui {
class CDialog;
}  // namespace platform::ui

namespace uitest {

struct AboutBoxTexts {
    std::string item;     // the system-menu item (string 101)
    std::string caption;  // the About box's caption
    std::string text;     // its label
};

// How the test closes the About box: a click on "确定", or Enter (its default button).
enum class CloseAbout { ClickOk, PressEnter };

// Runs the dialog modally: its system menu holds a separator and the About item
// (the item's text, command 0x10); choosing the item opens the About box with the
// caption, the text and the program icon; once the box is closed the dialog is still open.
void ExpectTheSystemMenuItemOpensTheAboutBox(platform::ui::CDialog& dialog, const AboutBoxTexts& expected,
                                             CloseAbout close);

}  // namespace uitest
