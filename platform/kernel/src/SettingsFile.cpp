/*
 * Builds the path of a program's settings file as <config folder>/lumo/<program>.ini. The config
 * folder is an absolute XDG_CONFIG_HOME, or else the home folder plus "/.config". For example,
 * with HOME=/home/u and no XDG_CONFIG_HOME, program "x" gives /home/u/.config/lumo/x.ini.
 */
#include <platform/SettingsFile.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

std::string HomeFolder()
{
    // An empty HOME counts as unset. The password database comes next, then /tmp as a last resort.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

std::string ConfigFolder()
{
    // A relative XDG_CONFIG_HOME is ignored, as the convention says.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    return HomeFolder() + "/.config";
}

}  // namespace

std::string ProgramSettingsPath(const std::string& program) { return ConfigFolder() + "/lumo/" + program + ".ini"; }

}  // namespace platform
