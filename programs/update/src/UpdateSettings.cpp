// The update program's settings file.
#include <update/UpdateSettings.h>

#include <platform/SettingsFile.h>
#include <platform/kernel.h>

namespace update {

namespace {

constexpr const char* kSection = "Update";
constexpr DWORD kValueBufferSize = 256;

// The value of one key, or the built-in value when the file sets none (or an empty one).
std::string ValueOr(const std::string& iniPath, const char* key, const std::string& builtIn)
{
    char value[kValueBufferSize] = {};
    const DWORD length = ::GetPrivateProfileStringA(kSection, key, "", value, kValueBufferSize, iniPath.c_str());
    if (length == 0)
        return builtIn;
    return std::string(value, length);
}

}  // namespace

std::string UpdateSettingsPath() { return platform::ProgramSettingsPath("UpateLumoData"); }

UpdateSettings LoadUpdateSettings(const std::string& iniPath)
{
    UpdateSettings settings;
    settings.DefaultVerfCode = ValueOr(iniPath, "DefaultVerfCode", settings.DefaultVerfCode);
    settings.InitialDownloadKey = ValueOr(iniPath, "InitialDownloadKey", settings.InitialDownloadKey);
    return settings;
}

UpdateSettings LoadUpdateSettings() { return LoadUpdateSettings(UpdateSettingsPath()); }

}  // namespace update
