// Simulated keys served in-process from a fresh folder (LUMO_KEYSIM_DIR points
// at it while they live), with the trace of every open, report and close:
//
//   keysim::testing::SimulatedKeys sim(2);                   // two keys
//   ... CreateFileA(sim.DevicePath(1).c_str(), ...) ...
//   sim.Stop();                                              // every close traced
//   EXPECT_EQ(sim.Commands(1), Bytes("53 88"));
//
// More configuration (extra devices, key state, report length, drives) through
// adjust; faults through a scenario file's text.
#pragma once

#include <keysim/model/KeyState.h>
#include <keysim/server/KeyServer.h>
#include <keysim/server/ScopedSimulator.h>
#include <keysim/server/ServerConfig.h>
#include <keysim/server/TraceReader.h>
#include <keysim/testing/ByteText.h>
#include <keysim/testing/TempFolder.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keysim::testing {

using Adjust = std::function<void(ServerConfig&)>;

class SimulatedKeys {
public:
    // keys keys as devices 0..keys-1; adjust may change the configuration
    // (devices, key state, report length); scenario is a scenario file's text.
    explicit SimulatedKeys(int keys = 1, const Adjust& adjust = {}, const std::string& scenario = {});
    SimulatedKeys(const SimulatedKeys&) = delete;
    SimulatedKeys& operator=(const SimulatedKeys&) = delete;

    // Ends every connection, so the trace holds every open and close.
    void Stop();

    KeyServer& Server() { return sim_.Server(); }
    // The simulator's folder (the trace is trace.jsonl in it).
    const std::string& Folder() const { return sim_.Directory(); }
    std::string DevicePath(int device) const;
    keysim::KeyState KeyState(int key) const;

    std::vector<TraceEvent> Trace() const;
    // The events of one kind (and one device, when device >= 0).
    std::vector<TraceEvent> Trace(std::string_view event, int device = -1) const;
    // The requests that went out, each the whole report from its report-id byte.
    std::vector<std::vector<uint8_t>> Requests(int device = -1) const;
    // The length of the longest of those requests (0 when none went out).
    size_t LongestRequest(int device = -1) const;
    // The command bytes of those requests, in order.
    std::vector<uint8_t> Commands(int device = -1) const;
    // True once every open in the trace has its close (the server traces a close
    // when it sees the connection end, a moment after the client closed it);
    // waits up to two seconds for that.
    bool EveryOpenClosed() const;

private:
    ScopedSimulator sim_;
};

// A non-key HID device with the given ids.
DeviceSpec OtherDevice(uint16_t vendor, uint16_t product);

}  // namespace keysim::testing
