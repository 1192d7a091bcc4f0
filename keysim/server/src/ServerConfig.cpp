#include <keysim/server/ServerConfig.h>

#include <keysim/wire/SimulatorFolder.h>

namespace keysim {

ServerConfig MakeKeysConfig(const std::string& directory, int keys)
{
    ServerConfig config;
    config.directory = directory;
    for (int k = 0; k < keys; ++k) {
        config.keys.push_back(DefaultKeyState(k));
        DeviceSpec device;
        device.key = k;
        config.devices.push_back(device);
    }
    return config;
}

std::string DefaultSimulatorDirectory() { return keysim_wire::SimulatorFolder(); }

}  // namespace keysim
