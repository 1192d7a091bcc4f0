// The entry of every dialog program: the framework runs theApp's InitInstance.
#include <platform/ui/App.h>
#include <platform/ui/RuntimeFolder.h>

int main(int argc, char** argv)
{
    platform::ui::ProvideRuntimeFolder();
    return platform::ui::AfxWinMain(argc, argv);
}
