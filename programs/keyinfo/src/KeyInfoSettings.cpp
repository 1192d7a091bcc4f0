// KeyInfoView's settings file.
#include <keyinfo/KeyInfoSettings.h>

#include <platform/SettingsFile.h>
#include <platform/kernel.h>

namespace keyinfo {

namespace {

constexpr const char* kSection = "Run";
// GetPrivateProfileStringA copies at most 255 characters and a terminating NUL into this buffer,
// so a longer VerfCode arrives cut short.
constexpr DWORD kValueBufferSize = 256;

}  // namespace

std::string KeyInfoSettingsPath() { return platform::ProgramSettingsPath("KeyInfoView"); }

KeyInfoSettings LoadKeyInfoSettings(const std::string& iniPath)
{
    KeyInfoSettings settings;
    char value[kValueBufferSize] = {};
    const DWORD length = ::GetPrivateProfileStringA(kSection, "VerfCode", "", value, kValueBufferSize, iniPath.c_str());
    // The empty default gives length 0 when the file, section or key is missing or the value is
    // empty, so the built-in code stays.
    if (length != 0)
        settings.VerfCode.assign(value, length);
    return settings;
}

KeyInfoSettings LoadKeyInfoSettings() { return LoadKeyInfoSettings(KeyInfoSettingsPath()); }

}  // namespace keyinfo
