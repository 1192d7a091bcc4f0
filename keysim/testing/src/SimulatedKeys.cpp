/*
 * Wraps a ScopedSimulator whose configuration is built once, in the constructor. The steps run in
 * order: the keys config, then the parsed scenario, then the caller's adjust, so adjust sees both
 * and can override them. Every trace query rereads the simulator's trace and filters it. Requests
 * selects the set_feature events, and LongestRequest and Commands are derived from it. Stop ends
 * the server's connections so that EveryOpenClosed, which polls the trace, can see their closes.
 */
#include <keysim/testing/SimulatedKeys.h>

#include <keysim/server/Scenario.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace keysim::testing {

namespace {

ServerConfig Configure(int keys, const Adjust& adjust, const std::string& scenario)
{
    ServerConfig config = MakeKeysConfig("", keys);
    if (!scenario.empty())
        config.scenario = ParseScenario(scenario);
    // Adjust runs last, so anything it changes wins over the defaults and the scenario.
    if (adjust)
        adjust(config);
    return config;
}

}  // namespace

SimulatedKeys::SimulatedKeys(int keys, const Adjust& adjust, const std::string& scenario)
    : sim_(Configure(keys, adjust, scenario))
{
}

void SimulatedKeys::Stop() { sim_.Server().Stop(); }

std::string SimulatedKeys::DevicePath(int device) const { return sim_.Server().DevicePath(device); }

keysim::KeyState SimulatedKeys::KeyState(int key) const { return sim_.Server().KeyStateSnapshot(key); }

std::vector<TraceEvent> SimulatedKeys::Trace() const { return sim_.Trace(); }

std::vector<TraceEvent> SimulatedKeys::Trace(std::string_view event, int device) const
{
    return Filter(Trace(), event, device);
}

std::vector<std::vector<uint8_t>> SimulatedKeys::Requests(int device) const
{
    std::vector<std::vector<uint8_t>> requests;
    // The event is taken by reference from the returned temporary vector, so its report can be
    // moved rather than copied.
    for (TraceEvent& event : Trace("set_feature", device))
        requests.push_back(std::move(event.report));
    return requests;
}

size_t SimulatedKeys::LongestRequest(int device) const
{
    size_t longest = 0;
    for (const auto& request : Requests(device))
        longest = std::max(longest, request.size());
    return longest;
}

std::vector<uint8_t> SimulatedKeys::Commands(int device) const
{
    std::vector<uint8_t> commands;
    // Byte 1 follows the report-id byte. A request of one byte or none gives 0, so each request
    // adds exactly one entry and the result stays aligned with Requests.
    for (const auto& request : Requests(device))
        commands.push_back(request.size() > 1 ? request[1] : 0);
    return commands;
}

bool SimulatedKeys::EveryOpenClosed() const
{
    // Opens and closes are counted across all devices. Equal counts end the wait; otherwise the
    // trace is reread every 10 ms until two seconds have passed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const auto events = Trace();
        if (Filter(events, "open").size() == Filter(events, "close").size())
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

DeviceSpec OtherDevice(uint16_t vendor, uint16_t product)
{
    DeviceSpec device;
    // Only the key flag and the two ids are set; every other field keeps its default in
    // DeviceSpec.
    device.isKey = false;
    device.vendorId = vendor;
    device.productId = product;
    return device;
}

}  // namespace keysim::testing
