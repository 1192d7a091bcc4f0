// Prints what the dialog would start with: VerCode and BinFile of the settings
// file beside this program, one a line.
#include <binupdate/AuthSettings.h>

#include <cstdio>

int main()
{
    const binupdate::AuthSettings settings = binupdate::ReadAuthSettings(binupdate::SettingsFileBesideProgram());
    std::printf("%s\n%s\n", settings.VerCode.c_str(), settings.BinFile.c_str());
    return 0;
}
