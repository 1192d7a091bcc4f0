// Where a program keeps its own settings on this platform: an INI file named after
// the program in the user's configuration folder, read with GetPrivateProfileStringA.
#pragma once

#include <platform/kernel.h>

#include <string>

namespace platform {

// ${XDG_CONFIG_HOME}/lumo/<program>.ini when XDG_CONFIG_HOME is an absolute path, else
// the home folder's .config/lumo/<program>.ini (HOME, else the user's entry).
LUMO_EXPORT std::string ProgramSettingsPath(const std::string& program);

}  // namespace platform
