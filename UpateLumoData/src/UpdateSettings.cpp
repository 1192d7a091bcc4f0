// The update program's settings file.
#include <UpateLumoData/UpdateSettings.h>

#include <platform/kernel.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace updater {

namespace {

constexpr const char* kSection = "Update";
constexpr DWORD kValueBufferSize = 256;

// Uses HOME when it is set and non-empty, then the user's passwd entry, then /tmp as a last
// resort.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

// The value of one key, or the built-in value when the file sets none (or an empty one).
std::string ValueOr(const std::string& iniPath, const char* key, const std::string& builtIn)
{
    char value[kValueBufferSize] = {};
    const DWORD length = ::GetPrivateProfileStringA(kSection, key, "", value, kValueBufferSize, iniPath.c_str());
    // The lookup's default is empty, so an absent key and an empty value both return 0 and give
    // the built-in value.
    if (length == 0)
        return builtIn;
    return std::string(value, length);
}

}  // namespace

std::string UpdateSettingsPath()
{
    std::string configFolder;
    // Only an absolute XDG_CONFIG_HOME is used; with it unset and HOME=/home/u, the path is
    // /home/u/.config/lumo/UpateLumoData.ini.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        configFolder = xdg;
    else
        configFolder = HomeFolder() + "/.config";
    return configFolder + "/lumo/UpateLumoData.ini";
}

UpdateSettings LoadUpdateSettings(const std::string& iniPath)
{
    UpdateSettings settings;
    // The built-in values are the member initializers of UpdateSettings, passed in as each key's
    // fallback.
    settings.DefaultVerfCode = ValueOr(iniPath, "DefaultVerfCode", settings.DefaultVerfCode);
    settings.InitialDownloadKey = ValueOr(iniPath, "InitialDownloadKey", settings.InitialDownloadKey);
    return settings;
}

UpdateSettings LoadUpdateSettings() { return LoadUpdateSettings(UpdateSettingsPath()); }

}  // namespace updater
