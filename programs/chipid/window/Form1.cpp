// The window Form1.
#include <Form1.h>

#include <chipid/IdFile.h>
#include <platform/ui/App.h>
#include <platform/ui/Clipboard.h>

namespace chipid {

using platform::ui::TwipsControlKind;

// ChipIdForm writes the ID into the control named Text1, and the constructor wires the press
// handler to Command2, so these names must match the lookups below.
platform::ui::TwipsWindowLayout Form1Layout()
{
    platform::ui::TwipsWindowLayout layout;
    layout.name = "Form1";
    layout.caption = "ChipIdTool";
    layout.width = 8925;
    layout.height = 1080;
    layout.maximizeButton = false;
    layout.centred = true;
    layout.controls = {
        {"Label1", TwipsControlKind::Label, "锁芯片唯一ID：", 120, 457, 1260, 180, 2, false},
        {"Text1", TwipsControlKind::TextBox, "", 1440, 360, 4215, 375, 1, true},
        {"Command2", TwipsControlKind::Button, "取锁的ID号并复制到粘贴板中", 5760, 300, 2895, 495, 0, false},
    };
    return layout;
}

namespace {

// The form's copy callback: the clipboard is emptied first, then holds only the ID text.
void CopyToClipboard(const std::string& text)
{
    platform::ui::Clipboard::Clear();
    platform::ui::Clipboard::SetText(text);
}

}  // namespace

// form_ is declared after window_, so Text1 exists when ChipIdForm binds to it; Form_Load runs
// last, after the click handler is wired.
Form1::Form1() : form_(*window_.Control("Text1"), CopyToClipboard, platform::ui::ProgramName())
{
    window_.OnClick("Command2", [this] { form_.Command2_Click(); });
    form_.Form_Load();
}

// WriteIdFile's result is dropped, so a failed write shows nothing.
void Form1::WriteID(std::string InID) { WriteIdFile(IdFileBesideProgram(), InID); }

}  // namespace chipid
