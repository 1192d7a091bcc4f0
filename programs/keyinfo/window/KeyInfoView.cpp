// The program KeyInfoView: its only window, LumoSample, shown at start.
#include <LumoSample.h>

#include <memory>

std::unique_ptr<platform::ui::WindowProgram> platform::ui::StartWindowProgram()
{
    return std::make_unique<keyinfo::LumoSample>();
}
