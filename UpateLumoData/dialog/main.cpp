// The program's entry: the framework runs theApp's InitInstance.
#include <platform/ui/App.h>

int main(int argc, char** argv) { return platform::ui::AfxWinMain(argc, argv); }
