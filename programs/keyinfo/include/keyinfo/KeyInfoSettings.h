// The one setting of KeyInfoView: the verification code with which CRun looks for
// its key. It lives in a small INI file in the user's config folder:
//
//   ${XDG_CONFIG_HOME:-~/.config}/lumo/KeyInfoView.ini
//
//   [Run]
//   VerfCode=@LumoDemo
//
// A missing file, section or key, or an empty value, leaves the built-in value.
#pragma once

#include <string>

namespace keyinfo {

// An at sign and eight letters, handed to OpenKey as it is.
inline constexpr const char* kBuiltInRunVerfCode = "@LumoDemo";

struct KeyInfoSettings {
    std::string VerfCode = kBuiltInRunVerfCode;
};

// The settings file: $XDG_CONFIG_HOME/lumo/KeyInfoView.ini when XDG_CONFIG_HOME is an
// absolute path, else ~/.config/lumo/KeyInfoView.ini.
std::string KeyInfoSettingsPath();

// The settings from an INI file (section [Run]), the built-in value where it sets none.
KeyInfoSettings LoadKeyInfoSettings(const std::string& iniPath);
KeyInfoSettings LoadKeyInfoSettings();

}  // namespace keyinfo
