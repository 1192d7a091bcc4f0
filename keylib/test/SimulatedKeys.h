// Simulated keys served in-process from a fresh folder, with the trace of every
// report that crossed, for the key library's tests.
#pragma once

#include <keysim/server/KeyServer.h>
#include <keysim/server/ServerConfig.h>
#include <keysim/server/TraceReader.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace keylib::test {

using Adjust = std::function<void(keysim::ServerConfig&)>;

class SimulatedKeys {
public:
    // keys keys as devices 0..keys-1; adjust may change the configuration
    // (devices, key state, report length); scenario is a scenario file's text.
    explicit SimulatedKeys(int keys, const Adjust& adjust = {}, const std::string& scenario = {});
    ~SimulatedKeys();
    SimulatedKeys(const SimulatedKeys&) = delete;
    SimulatedKeys& operator=(const SimulatedKeys&) = delete;

    // Ends every connection, so the trace holds every open and close.
    void Stop();

    std::string DevicePath(int device) const;
    std::vector<keysim::TraceEvent> Trace() const;
    std::vector<keysim::TraceEvent> Trace(std::string_view event, int device = -1) const;
    // The requests that went out, each the whole report from its report-id byte.
    std::vector<std::vector<uint8_t>> Requests(int device = -1) const;

private:
    std::string folder_;
    std::string tracePath_;
    std::unique_ptr<keysim::KeyServer> server_;
};

// A non-key HID device with the given ids.
keysim::DeviceSpec OtherDevice(uint16_t vendor, uint16_t product);

// Bytes from a text of hex pairs separated by spaces.
std::vector<uint8_t> Bytes(std::string_view hex);

}  // namespace keylib::test
