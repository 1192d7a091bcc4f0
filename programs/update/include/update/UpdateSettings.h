// The two settings of the update program: the verification code tried when the
// file's code does not open the key, and the download key set on a key that
// neither code opens. They live in a small INI file in the user's config folder:
//
//   ${XDG_CONFIG_HOME:-~/.config}/lumo/UpateLumoData.ini
//
//   [Update]
//   DefaultVerfCode=5A17C0D9E3F24B68
//   InitialDownloadKey=947
//
// A missing file, section or key, or an empty value, leaves the built-in value.
// The file is UTF-8 text; the download key goes to the key in GBK.
#pragma once

#include <string>

namespace update {

inline constexpr const char* kBuiltInDefaultVerfCode = "5A17C0D9E3F24B68";
inline constexpr const char* kBuiltInInitialDownloadKey = "947";

struct UpdateSettings {
    std::string DefaultVerfCode = kBuiltInDefaultVerfCode;        // 16 hex digits
    std::string InitialDownloadKey = kBuiltInInitialDownloadKey;  // at most 16 ANSI characters
};

// The settings file: $XDG_CONFIG_HOME/lumo/UpateLumoData.ini when XDG_CONFIG_HOME is an
// absolute path, else ~/.config/lumo/UpateLumoData.ini.
std::string UpdateSettingsPath();

// The settings from an INI file (section [Update]), the built-in values where it sets none.
UpdateSettings LoadUpdateSettings(const std::string& iniPath);
UpdateSettings LoadUpdateSettings();

}  // namespace update
