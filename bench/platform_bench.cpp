// What the platform layer costs per key operation: one feature-report
// exchange, one take and release of "ex_sim", and one walk of the device list.
#include "SimulatorProcess.h"
#include "support/FakeHidraw.h"

#include <platform/HidDescriptor.h>
#include <platform/hid.h>
#include <platform/kernel.h>
#include <platform/setupapi.h>
#include <protocol/LumoProtocol.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> WalkDeviceList()
{
    std::vector<std::string> paths;
    GUID guid{};
    HidD_GetHidGuid(&guid);
    HDEVINFO list = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (list == INVALID_HANDLE_VALUE)
        return paths;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(list, nullptr, &guid, i, &data))
            break;
        struct {
            DWORD cbSize;
            char path[256];
        } detail{};
        detail.cbSize = kDeviceInterfaceDetailFixedSize;
        if (!SetupDiGetDeviceInterfaceDetailA(list, &data,
                                              reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(&detail),
                                              sizeof detail, nullptr, nullptr))
            break;
        paths.emplace_back(detail.path);
    }
    SetupDiDestroyDeviceInfoList(list);
    return paths;
}

// Open, caps, set, caps, get, close: what every key command does once.
void ExchangeOnce(const std::string& path)
{
    HANDLE device = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    uint8_t report[513] = {};
    for (int phase = 0; phase < 2; ++phase) {
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        HidD_GetPreparsedData(device, &preparsed);
        HIDP_CAPS caps{};
        HidP_GetCaps(preparsed, &caps);
        if (phase == 0) {
            report[0] = protocol::kRequestReportId;
            report[1] = protocol::cmd::GetChipId;
            HidD_SetFeature(device, report, caps.FeatureReportByteLength);
        } else {
            report[0] = protocol::kAnswerReportId;
            HidD_GetFeature(device, report, caps.FeatureReportByteLength);
        }
        HidD_FreePreparsedData(preparsed);
    }
    CloseHandle(device);
    benchmark::DoNotOptimize(report[0]);
}

// Against a key served by lumo-keysim in another process: platform and simulator together.
void BM_FeatureReportExchange(benchmark::State& state)
{
    SimulatorProcess simulator({"--keys", "1"});
    const std::vector<std::string> paths = WalkDeviceList();
    if (paths.empty()) {
        state.SkipWithError("no simulated key");
        return;
    }
    for (auto _ : state)
        ExchangeOnce(paths.back());
}
BENCHMARK(BM_FeatureReportExchange)->Unit(benchmark::kMicrosecond);

// Against a pretend hidraw node behind the system-call seam: the platform's own cost,
// the path a real key takes less the kernel and the USB transfer.
void BM_FeatureReportExchangeOnHidrawNode(benchmark::State& state)
{
    platform::testing::FakeHidraw fake;
    platform::testing::FakeHidNode key;
    key.name = "hidraw0";
    key.vendorId = protocol::kAcceptedDeviceIds[0].vendor;
    key.productId = protocol::kAcceptedDeviceIds[0].product;
    key.descriptor = platform::hid::BuildKeyReportDescriptor(256);
    key.featureAnswer.assign(256, 0x20);
    fake.AddNode(key);
    platform::testing::ScopedSysCalls inForce(fake);
    int64_t exchanges = 0;
    for (auto _ : state) {
        ExchangeOnce("/dev/hidraw0");
        if (++exchanges % 1000 == 0) {  // the pretend node records every report; keep it small
            fake.Node(0).setFeatures.clear();
            fake.Node(0).getFeatureRequests.clear();
        }
    }
}
BENCHMARK(BM_FeatureReportExchangeOnHidrawNode)->Unit(benchmark::kMicrosecond);

void BM_SemaphoreTakeRelease(benchmark::State& state)
{
    for (auto _ : state) {
        HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, protocol::kSemaphoreName);
        WaitForSingleObject(semaphore, INFINITE);
        ReleaseSemaphore(semaphore, 1, nullptr);
        CloseHandle(semaphore);
    }
}
BENCHMARK(BM_SemaphoreTakeRelease)->Unit(benchmark::kMicrosecond);

// The walk a key search makes: list, enumerate, detail, open and attributes of every device.
void BM_Enumeration(benchmark::State& state)
{
    SimulatorProcess simulator({"--keys", std::to_string(state.range(0))});
    size_t devices = 0;
    for (auto _ : state) {
        devices = 0;
        for (const std::string& path : WalkDeviceList()) {
            HANDLE device = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
            HIDD_ATTRIBUTES attributes{};
            attributes.Size = sizeof attributes;
            if (device != INVALID_HANDLE_VALUE && HidD_GetAttributes(device, &attributes))
                ++devices;
            if (device != INVALID_HANDLE_VALUE)
                CloseHandle(device);
        }
    }
    state.counters["devices"] = static_cast<double>(devices);
}
BENCHMARK(BM_Enumeration)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
