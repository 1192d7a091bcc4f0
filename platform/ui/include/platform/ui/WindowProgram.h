// The shape of a window program: an object that owns the program's main window and
// what the window's handlers work with, built once the Qt application exists. The
// program ends when its window closes, on EndProgram or on a posted quit.
#pragma once

#include <functional>
#include <memory>

namespace platform::ui {

class TwipsWindow;

class WindowProgram {
public:
    virtual ~WindowProgram() = default;
    virtual TwipsWindow& MainWindow() = 0;
};

// Defined by each window program: builds the program and its main window (the
// window's load handler runs here). The shared main of window programs calls it.
std::unique_ptr<WindowProgram> StartWindowProgram();

// The main of a window program: makes the Qt application (unless one exists), routes
// MessageBoxA and puts the Qt prompts in force, builds the program with start, shows
// its main window with the screenshot diagnostic armed and runs the event loop.
// Returns the exit code (a posted quit's code, else the loop's).
int RunWindowProgram(int argc, char** argv, const std::function<std::unique_ptr<WindowProgram>()>& start);

}  // namespace platform::ui
