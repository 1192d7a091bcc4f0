// The entry of every window program: the program's StartWindowProgram builds its window.
#include <platform/ui/RuntimeFolder.h>
#include <platform/ui/WindowProgram.h>

int main(int argc, char** argv)
{
    platform::ui::ProvideRuntimeFolder();
    return platform::ui::RunWindowProgram(argc, argv, platform::ui::StartWindowProgram);
}
