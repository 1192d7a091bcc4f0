// What one lumo-keysim serves: its folder, its devices in list order, the keys'
// state, the report length, the faults, the trace and the state file.
#pragma once

#include <keysim/model/KeyState.h>
#include <keysim/server/Scenario.h>
#include <platform/HidDescriptor.h>
#include <protocol/LumoProtocol.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace keysim {

inline constexpr uint32_t kDefaultReportLength = 256;
inline constexpr uint32_t kMinReportLength = 2;
// FeatureReportByteLength is a 16-bit field: a longer report could not be described.
inline constexpr uint32_t kMaxReportLength = 65535;
// A simulated key has the first pair of ids that marks a key.
inline constexpr uint16_t kKeyVendorId = protocol::kAcceptedDeviceIds[0].vendor;
inline constexpr uint16_t kKeyProductId = protocol::kAcceptedDeviceIds[0].product;
inline constexpr uint16_t kDeviceVersion = 0x0100;
inline constexpr size_t kDefaultConnectionCap = 512;
// As long as the platform's client gives one exchange: a client whose frame stops half
// sent for longer has given up on it.
inline constexpr std::chrono::milliseconds kDefaultStallDeadline{5000};

// Starts the server's loop thread running the function given. Throws std::system_error
// when the system has no thread to give (as the std::thread constructor does).
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// One served HID device. Its place in ServerConfig::devices is its device index:
// socket hid-<index>, "device" in the trace, <device> in the scenario.
struct DeviceSpec {
    bool isKey = true;
    int key = 0;  // keys only: which of ServerConfig::keys answers
    uint16_t vendorId = kKeyVendorId;
    uint16_t productId = kKeyProductId;
    uint16_t versionNumber = kDeviceVersion;
    std::optional<char> drive;             // keys only: also served as drive-<letter> (upper case)
    std::vector<uint8_t> descriptor;       // empty: the key descriptor built for the report length
    std::optional<uint32_t> reportLength;  // this device's FeatureReportByteLength, else the server's
};

struct ServerConfig {
    std::string directory;
    std::vector<DeviceSpec> devices;
    std::vector<KeyState> keys;
    uint32_t reportLength = kDefaultReportLength;
    Scenario scenario;
    std::string tracePath;  // empty: no trace
    std::string statePath;  // empty: state is not saved
    // Connections served at once. A new one beyond them (or when no descriptor is left)
    // makes room by dropping the connections stalled mid-frame past the deadline, else the
    // one idle longest that holds no open handle; when none can go (each holds a handle,
    // has half a frame still coming or replies not yet taken) the new one is refused.
    size_t connectionCap = kDefaultConnectionCap;
    // A connection whose request frame stops half received for this long is dropped (its
    // handle closed). Time spent waiting for the peer to take replies does not count.
    std::chrono::milliseconds stallDeadline = kDefaultStallDeadline;
    // Empty: a std::thread. Tests give one that fails.
    ThreadStarter startThread;
};

// `keys` keys with their default state, as devices 0..keys-1, in `directory`.
ServerConfig MakeKeysConfig(const std::string& directory, int keys);

// The simulator folder the platform layer looks in (simwire::SimulatorFolder):
// $LUMO_KEYSIM_DIR, else $XDG_RUNTIME_DIR/lumo-keysim, else /tmp/lumo-keysim-<uid>.
std::string DefaultSimulatorDirectory();

// The HID report descriptor of a key whose FeatureReportByteLength is the
// argument (the platform's one builder).
using platform::hid::BuildKeyReportDescriptor;

}  // namespace keysim
