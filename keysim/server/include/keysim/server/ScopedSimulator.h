// A simulator for one test: a fresh temporary folder, the server running in
// this process, LUMO_KEYSIM_DIR pointing at the folder (so the platform layer
// lists its devices), and the trace in the folder. Everything is undone when it
// goes: the server stops, the variable is restored, the folder is removed.
//
//   keysim::ScopedSimulator sim(2);                 // two keys
//   ... CreateFileA(sim.Server().DevicePath(0).c_str(), ...) ...
//   auto sets = keysim::Filter(sim.Trace(), "set_feature");
//
// Configure more (faults, extra devices, drives) through a ServerConfig:
//   ServerConfig config = MakeKeysConfig("", 1);
//   config.scenario = ParseScenario("0 get_feature error 121");
//   keysim::ScopedSimulator sim(std::move(config));
#pragma once

#include <keysim/server/KeyServer.h>
#include <keysim/server/ServerConfig.h>
#include <keysim/server/TraceReader.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keysim {

class ScopedSimulator {
public:
    explicit ScopedSimulator(int keys = 1);
    // config.directory and config.tracePath are replaced by the temporary folder's.
    explicit ScopedSimulator(ServerConfig config);
    ~ScopedSimulator();
    ScopedSimulator(const ScopedSimulator&) = delete;
    ScopedSimulator& operator=(const ScopedSimulator&) = delete;

    KeyServer& Server() { return *server_; }
    const KeyServer& Server() const { return *server_; }
    const std::string& Directory() const { return directory_; }
    const std::string& TracePath() const { return tracePath_; }
    // The trace once the server has taken every frame already sent to it.
    std::vector<TraceEvent> Trace() const
    {
        server_->Settle();
        return ReadTraceFile(tracePath_);
    }

private:
    std::string directory_;
    std::string tracePath_;
    std::optional<std::string> previousDir_;
    std::unique_ptr<KeyServer> server_;
};

}  // namespace keysim
