#include "core/KeyPath.h"

namespace keylib {
namespace {

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }

// The byte length of the first count characters of a UTF-8 text (all of it when shorter).
size_t BytesOfCharacters(std::string_view text, size_t count)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (StartsCharacter(text[i]) && characters++ == count)
            return i;
    }
    return text.size();
}

}  // namespace

std::string MakeKeyPath(std::string_view devicePath)
{
    // Counted in characters, not bytes: a path with Chinese folder names is
    // neither cut inside a character nor padded short.
    std::string keyPath(devicePath.substr(0, BytesOfCharacters(devicePath, kMaxDevicePathLength)));
    size_t characters = 0;
    for (char byte : keyPath)
        characters += StartsCharacter(byte) ? 1 : 0;
    keyPath.push_back('\0');
    keyPath.append(kKeyPathLength - characters - 1, ' ');
    return keyPath;
}

std::string_view DevicePathOf(std::string_view keyPath) { return keyPath.substr(0, keyPath.find('\0')); }

}  // namespace keylib
