#include <keylib/KeyPath.h>

namespace keylib {

std::string MakeKeyPath(std::string_view devicePath)
{
    std::string keyPath(devicePath.substr(0, kMaxDevicePathLength));
    keyPath.push_back('\0');
    keyPath.resize(kKeyPathLength, ' ');
    return keyPath;
}

std::string_view DevicePathOf(std::string_view keyPath)
{
    return keyPath.substr(0, keyPath.find('\0'));
}

}  // namespace keylib
