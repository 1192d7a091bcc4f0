// The window LumoSample.
#include <LumoSample.h>

#include <keyinfo/ChipIdClick.h>
#include <platform/ui/Color.h>

namespace keyinfo {

using platform::ui::TwipsControlKind;

platform::ui::TwipsWindowLayout LumoSampleLayout()
{
    platform::ui::TwipsWindowLayout layout;
    layout.name = "LumoSample";
    layout.caption = "KeyInfoView";
    layout.width = 7470;
    layout.height = 2565;
    layout.maximizeButton = false;
    layout.centred = true;
    layout.foreColor = platform::ui::RGB(255, 0, 0);
    // Each control gives its name, kind and caption, then left, top, width and height in twips,
    // which become pixels at the screen's DPI.
    layout.controls = {
        {"GetChipBnt", TwipsControlKind::Button, "获取锁的芯片ID号", 360, 240, 2175, 495, 0, false},
        {"TxtChipID", TwipsControlKind::TextBox, "", 2760, 240, 3495, 375, 1, false},
    };
    return layout;
}

LumoSample::LumoSample()
{
    window_.OnClick("GetChipBnt", [this] { GetChipBnt_Click(); });
}

void LumoSample::GetChipBnt_Click()
{
    // Only NoKey ends the program; after a read error or a shown ID the window stays open, and
    // keyPath_ carries over to the next press.
    if (GetChipBntClick(lumo_, keyPath_, *window_.Control("TxtChipID")) == ClickOutcome::NoKey)
        platform::ui::EndProgram();
}

}  // namespace keyinfo
