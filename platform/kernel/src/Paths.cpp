// Path forms: the platform writes paths with '\', Linux with '/'.
#include <platform/device.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

std::string NativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string SimulatorDirectory()
{
    if (const char* configured = std::getenv("LUMO_KEYSIM_DIR"); configured != nullptr && *configured != '\0')
        return NativePath(configured);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/lumo-keysim";
    return "/tmp/lumo-keysim-" + std::to_string(getuid());
}

}  // namespace platform
