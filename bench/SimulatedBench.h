// Times one operation against lumo-keysim and counts the exchanges it makes.
//
// setup() runs once against each simulator and returns what the operation
// needs (a client, a key's path, an open handle) or null; operation(context)
// returns false when it failed. The count comes from one run of the operation
// against a traced simulator, the time from a simulator without a trace, so
// writing the trace is no part of the time. The counters "exchanges" and
// "key_commands" (set_feature lines) per operation go to the figures table.
#pragma once

#include "ExchangeCount.h"
#include "SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

template <typename Setup, typename Operation>
void RunSimulated(benchmark::State& state, const std::vector<std::string>& options, Setup setup, Operation operation)
{
    ExchangeCount count;
    {
        SimulatorProcess traced(options, SimulatorProcess::Trace::On);
        auto context = setup();
        const TraceCounter counter(traced.TracePath());
        if (!context || !operation(*context)) {
            state.SkipWithError("the operation failed against a simulated key");
            return;
        }
        count = counter.SinceMark();
    }

    SimulatorProcess simulator(options);
    auto context = setup();
    if (!context) {
        state.SkipWithError("no simulated key");
        return;
    }
    for (auto _ : state) {
        if (!operation(*context)) {
            state.SkipWithError("the operation failed against a simulated key");
            break;
        }
    }
    state.counters["exchanges"] = count.Total();
    state.counters["key_commands"] = count.setFeatures;
}

// One key behind devices - 1 other HID devices (vendor 1A2B, product 0 up), listed first.
inline std::vector<std::string> KeyBehindOtherDevices(int devices)
{
    std::vector<std::string> options = {"--keys", "1"};
    std::string order;
    for (int i = 0; i + 1 < devices; ++i) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "1A2B:%04X", i);
        options.emplace_back("--device");
        options.emplace_back(ids);
        order += "d" + std::to_string(i) + ",";
    }
    options.emplace_back("--order");
    options.push_back(order + "k0");
    return options;
}

inline const std::vector<std::string> kOneKey = {"--keys", "1"};
