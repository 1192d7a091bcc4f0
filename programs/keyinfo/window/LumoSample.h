// The window LumoSample: a button that finds the attached key and a text box that
// shows its chip ID. The window holds one key library object from its load on, and
// the key path that the button's searches overwrite.
#pragma once

#include <keylib/Lumo.h>
#include <platform/ui/TwipsWindow.h>
#include <platform/ui/WindowProgram.h>

#include <string>

namespace keyinfo {

platform::ui::TwipsWindowLayout LumoSampleLayout();

class LumoSample : public platform::ui::WindowProgram {
public:
    // The window's load: builds the window and its key library object; no key is touched.
    LumoSample();

    platform::ui::TwipsWindow& MainWindow() override { return window_; }

    // The press of GetChipBnt; after the no-key message the program ends at once.
    void GetChipBnt_Click();

private:
    platform::ui::TwipsWindow window_{LumoSampleLayout()};
    keylib::Lumo lumo_;
    std::string keyPath_;
};

}  // namespace keyinfo
