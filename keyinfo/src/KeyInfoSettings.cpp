// KeyInfoView's settings file.
#include <keyinfo/KeyInfoSettings.h>

#include <platform/kernel.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace keyinfo {

namespace {

constexpr const char* kSection = "Run";
constexpr DWORD kValueBufferSize = 256;

std::string ConfigFolder()
{
    // XDG_CONFIG_HOME counts only when it is an absolute path; an unset or relative value falls
    // through to HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.config";
    // Without HOME, the current user's passwd entry gives the home folder, and /tmp/.config is the
    // last resort.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return std::string(entry->pw_dir) + "/.config";
    return "/tmp/.config";
}

}  // namespace

std::string KeyInfoSettingsPath() { return ConfigFolder() + "/lumo/KeyInfoView.ini"; }

KeyInfoSettings LoadKeyInfoSettings(const std::string& iniPath)
{
    KeyInfoSettings settings;
    char value[kValueBufferSize] = {};
    // The default is empty, so a missing file, section or key gives length 0 and VerfCode keeps
    // its constructed value.
    const DWORD length = ::GetPrivateProfileStringA(kSection, "VerfCode", "", value, kValueBufferSize, iniPath.c_str());
    // The value is assigned by its returned length rather than read up to its NUL.
    if (length != 0)
        settings.VerfCode.assign(value, length);
    return settings;
}

KeyInfoSettings LoadKeyInfoSettings() { return LoadKeyInfoSettings(KeyInfoSettingsPath()); }

}  // namespace keyinfo
