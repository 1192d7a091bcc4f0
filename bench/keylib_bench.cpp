// What the key library costs end to end against a simulated key: one chip-ID
// read (ex_sim, open, request, answer, close) and one key search that walks to
// the last of 1, 8 and 32 devices.
#include "SimulatorProcess.h"

#include <keylib/Lumo.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_GetChipID(benchmark::State& state)
{
    SimulatorProcess simulator({"--keys", "1"});
    keylib::Lumo lumo;
    std::string path;
    if (lumo.FindPort(0, path) != 0) {
        state.SkipWithError("no simulated key");
        return;
    }
    std::string chip;
    for (auto _ : state) {
        if (lumo.GetChipID(chip, path) != 0) {
            state.SkipWithError("GetChipID failed");
            return;
        }
        benchmark::DoNotOptimize(chip.data());
    }
}
BENCHMARK(BM_GetChipID)->Unit(benchmark::kMicrosecond);

// FindPort for the last key of N, every device a key.
void BM_FindPortLast(benchmark::State& state)
{
    const auto devices = static_cast<int16_t>(state.range(0));
    SimulatorProcess simulator({"--keys", std::to_string(devices)});
    keylib::Lumo lumo;
    std::string path;
    for (auto _ : state) {
        if (lumo.FindPort(static_cast<int16_t>(devices - 1), path) != 0) {
            state.SkipWithError("FindPort did not find the last key");
            return;
        }
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["devices"] = devices;
}
BENCHMARK(BM_FindPortLast)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
