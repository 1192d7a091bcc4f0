// The program ChipIdTool: its only window, Form1, loaded and shown at start.
#include <Form1.h>

#include <memory>

std::unique_ptr<platform::ui::WindowProgram> platform::ui::StartWindowProgram()
{
    return std::make_unique<chipid::Form1>();
}
