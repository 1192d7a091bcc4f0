// What the native client costs end to end against a simulated key: one chip-ID
// read ("ex_sim", open, request, answer, close) and one key search that walks
// past N - 1 other HID devices to the key listed last.
#include "SimulatedBench.h"

#include <keyclient/Lumo.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

struct KeyclientKey {
    keyclient::Lumo lumo;
    keyclient::KeyPathBuffer path = {};
};

std::unique_ptr<KeyclientKey> FindFirstKey()
{
    auto key = std::make_unique<KeyclientKey>();
    return key->lumo.FindPort(0, key->path) == 0 ? std::move(key) : nullptr;
}

void BM_KeyclientGetChipID(benchmark::State& state)
{
    RunSimulated(state, kOneKey, FindFirstKey, [](KeyclientKey& key) {
        keyclient::ChipIdText chip = {};
        const bool read = key.lumo.GetChipID(chip, key.path) == 0;
        benchmark::DoNotOptimize(chip);
        return read;
    });
}
BENCHMARK(BM_KeyclientGetChipID)->Unit(benchmark::kMicrosecond);

void BM_KeyclientFindPort(benchmark::State& state)
{
    const auto devices = static_cast<int>(state.range(0));
    RunSimulated(state, KeyBehindOtherDevices(devices), FindFirstKey, [](KeyclientKey& key) {
        keyclient::KeyPathBuffer path = {};
        return key.lumo.FindPort(0, path) == 0 && std::strcmp(path, key.path) == 0;
    });
    state.counters["devices"] = devices;
}
BENCHMARK(BM_KeyclientFindPort)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
