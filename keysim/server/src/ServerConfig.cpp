/*
 * Builds server configurations: MakeKeysConfig gives `keys` default key states and as many
 * devices, with device k bound to key k. Zero or negative keys give none.
 */
#include <keysim/server/ServerConfig.h>

#include <simwire/SimulatorFolder.h>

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

std::string DefaultSimulatorDirectory() { return simwire::SimulatorFolder(); }

}  // namespace keysim
