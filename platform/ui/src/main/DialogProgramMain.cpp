// The entry of every dialog program: the framework runs theApp's InitInstance.
#include <platform/ui/App.h>

int main(int argc, char** argv) { return platform::ui::AfxWinMain(argc, argv); }
