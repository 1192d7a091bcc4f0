// What the key library costs end to end against a simulated key: one chip-ID
// read ("ex_sim", open, request, answer, close) and one key search that walks
// past N - 1 other HID devices to the key listed last.
#include "SimulatedBench.h"

#include <keylib/Lumo.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct KeylibKey {
    keylib::Lumo lumo;
    std::string path;
};

std::unique_ptr<KeylibKey> FindFirstKey()
{
    auto key = std::make_unique<KeylibKey>();
    return key->lumo.FindPort(0, key->path) == 0 ? std::move(key) : nullptr;
}

void BM_KeylibGetChipID(benchmark::State& state)
{
    RunSimulated(state, kOneKey, FindFirstKey, [](KeylibKey& key) {
        std::string chip;
        const bool read = key.lumo.GetChipID(chip, key.path) == 0;
        benchmark::DoNotOptimize(chip.data());
        return read;
    });
}
BENCHMARK(BM_KeylibGetChipID)->Unit(benchmark::kMicrosecond);

void BM_KeylibFindPort(benchmark::State& state)
{
    const auto devices = static_cast<int>(state.range(0));
    RunSimulated(state, KeyBehindOtherDevices(devices), FindFirstKey, [](KeylibKey& key) {
        std::string path;
        return key.lumo.FindPort(0, path) == 0 && path == key.path;
    });
    state.counters["devices"] = devices;
}
BENCHMARK(BM_KeylibFindPort)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
