#include <keysim/server/ServerConfig.h>

#include <keysim/wire/SimulatorFolder.h>

#include <stdexcept>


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

std::vector<uint8_t> BuildKeyReportDescriptor(uint32_t reportLength)
{
    if (reportLength < kMinReportLength || reportLength > kMaxReportLength)
        throw std::invalid_argument("report length " + std::to_string(reportLength) + " out of range");
    const uint32_t count = reportLength - 1;
    std::vector<uint8_t> d = {
        0x06, 0x00, 0xFF,  // usage page (vendor 0xFF00)
        0x09, 0x01,        // usage 1
        0xA1, 0x01,        // collection (application)
        0x15, 0x00,        // logical minimum 0
        0x26, 0xFF, 0x00,  // logical maximum 255
        0x75, 0x08,        // report size 8
    };
    for (uint8_t id : {uint8_t{0x01}, uint8_t{0x02}}) {
        d.insert(d.end(), {0x85, id, 0x09, id});  // report id, usage
        if (count <= 0xFFFF)
            d.insert(d.end(), {0x96, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)});
        else
            d.insert(d.end(), {0x97, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8),
                               static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)});
        d.insert(d.end(), {0xB1, 0x02});  // feature (data, variable, absolute)
    }
    d.push_back(0xC0);  // end collection
    return d;
}

}  // namespace keysim
