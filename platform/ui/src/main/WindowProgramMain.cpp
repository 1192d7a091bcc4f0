// The entry of every window program: the program's StartWindowProgram builds its window.
#include <platform/ui/WindowProgram.h>

int main(int argc, char** argv) { return platform::ui::RunWindowProgram(argc, argv, platform::ui::StartWindowProgram); }
