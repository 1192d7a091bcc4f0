// What the key library costs end to end against a simulated key: one chip-ID
// read ("ex_sim", open, request, answer, close) and one key search that walks
// past N - 1 other HID devices to the key listed last.
#include "SimulatedBench.h"
#include "support/FakeHidraw.h"

#include <keylib/Lumo.h>
#include <platform/HidDescriptor.h>
#include <protocol/LumoProtocol.h>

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

// The same read against a pretend hidraw node behind the system-call seam: the library's
// and the platform's own cost of one command on a real key, less the kernel and the USB
// transfer ("ex_sim" is taken and released as ever).
void BM_KeylibGetChipIDOnHidrawNode(benchmark::State& state)
{
    platform::testing::FakeHidraw fake;
    platform::testing::FakeHidNode key;
    key.name = "hidraw0";
    key.vendorId = protocol::kAcceptedDeviceIds[0].vendor;
    key.productId = protocol::kAcceptedDeviceIds[0].product;
    key.descriptor = platform::hid::BuildKeyReportDescriptor(256);
    key.featureAnswer.assign(256, 0x5A);  // the chip ID after the status byte
    key.featureAnswer[0] = protocol::kMarkerOk;
    fake.AddNode(key);
    platform::testing::ScopedSysCalls inForce(fake);
    keylib::Lumo lumo;
    int64_t reads = 0;
    for (auto _ : state) {
        std::string chip;
        if (lumo.GetChipID(chip, "/dev/hidraw0") != 0) {
            state.SkipWithError("the pretend node did not answer the chip-ID read");
            break;
        }
        benchmark::DoNotOptimize(chip.data());
        if (++reads % 1000 == 0) {  // the pretend node records every report; keep it small
            fake.Node(0).setFeatures.clear();
            fake.Node(0).getFeatureRequests.clear();
        }
    }
}
BENCHMARK(BM_KeylibGetChipIDOnHidrawNode)->Unit(benchmark::kMicrosecond);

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
