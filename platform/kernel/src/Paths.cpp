// Path forms: the platform writes paths with '\', Linux with '/'.
#include <platform/device.h>

#include <keysim/wire/SimulatorFolder.h>

#include <algorithm>

namespace platform {

std::string NativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string SimulatorDirectory() { return keysim_wire::SimulatorFolder(); }

}  // namespace platform
