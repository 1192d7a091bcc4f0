// The window Form1 of ChipIdTool: the label, the read-only text box Text1 with the
// chip ID, and the button Command2 that reads it again and copies it.
#pragma once

#include <chipid/ChipIdForm.h>
#include <platform/ui/TwipsWindow.h>
#include <platform/ui/WindowProgram.h>

#include <string>

namespace chipid {

platform::ui::TwipsWindowLayout Form1Layout();

class Form1 : public platform::ui::WindowProgram {
public:
    // The window's load: builds the window and runs the start checks.
    Form1();

    platform::ui::TwipsWindow& MainWindow() override { return window_; }

    // Writes InID and a line end to "ID.txt" in the program's folder; quiet on failure.
    // Nothing in the program calls it.
    void WriteID(std::string InID);

private:
    platform::ui::TwipsWindow window_{Form1Layout()};
    ChipIdForm form_;
};

}  // namespace chipid
