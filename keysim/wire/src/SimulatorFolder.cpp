/*
 * Picks the simulator folder from the environment, using each later choice only when the earlier
 * variable is unset or empty.
 */
#include <keysim/wire/SimulatorFolder.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace keysim_wire {

std::string SimulatorFolder()
{
    if (const char* configured = std::getenv("LUMO_KEYSIM_DIR"); configured != nullptr && *configured != '\0') {
        std::string folder = configured;
        // A path written with backslashes still names the same folder.
        std::replace(folder.begin(), folder.end(), '\\', '/');
        return folder;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/lumo-keysim";
    return "/tmp/lumo-keysim-" + std::to_string(::getuid());
}

}  // namespace keysim_wire
