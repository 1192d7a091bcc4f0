// What the platform layer costs: a request and its answer on an open handle,
// one key command's whole platform cost (open, caps, set, caps, get, close),
// one take and release of "ex_sim", and one walk of the device list.
#include "SimulatedBench.h"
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

HANDLE OpenShared(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

USHORT FeatureReportLength(HANDLE device)
{
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(device, &preparsed))
        return 0;
    HIDP_CAPS caps{};
    HidP_GetCaps(preparsed, &caps);
    HidD_FreePreparsedData(preparsed);
    return caps.FeatureReportByteLength;
}

// The chip-ID request and its answer on an open device of that report length.
bool SetAndGet(HANDLE device, USHORT length)
{
    uint8_t report[513] = {};
    report[0] = protocol::kRequestReportId;
    report[1] = protocol::cmd::GetChipId;
    const bool sent = HidD_SetFeature(device, report, length);
    report[0] = protocol::kAnswerReportId;
    const bool answered = sent && HidD_GetFeature(device, report, length);
    benchmark::DoNotOptimize(report[0]);
    return answered;
}

// Open, caps, set, caps, get, close: what every key command does once.
bool ExchangeOnce(const std::string& path)
{
    HANDLE device = OpenShared(path);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    USHORT length = FeatureReportLength(device);
    uint8_t report[513] = {};
    report[0] = protocol::kRequestReportId;
    report[1] = protocol::cmd::GetChipId;
    bool done = length != 0 && HidD_SetFeature(device, report, length);
    length = FeatureReportLength(device);
    report[0] = protocol::kAnswerReportId;
    done = done && length != 0 && HidD_GetFeature(device, report, length);
    CloseHandle(device);
    benchmark::DoNotOptimize(report[0]);
    return done;
}

// The key's path, the last device of the list.
std::unique_ptr<std::string> LastDevicePath()
{
    std::vector<std::string> paths = WalkDeviceList();
    return paths.empty() ? nullptr : std::make_unique<std::string>(paths.back());
}

// The key open for the whole run, with its report length.
class OpenKey {
public:
    explicit OpenKey(const std::string& path) : device_(OpenShared(path)), length_(FeatureReportLength(device_)) {}
    ~OpenKey()
    {
        if (device_ != INVALID_HANDLE_VALUE)
            CloseHandle(device_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    bool Exchange() const { return length_ != 0 && SetAndGet(device_, length_); }

private:
    HANDLE device_;
    USHORT length_;
};

// A request and its answer on a handle opened once: the same exchange as the socket floor's.
void BM_SetGetOnOpenHandle(benchmark::State& state)
{
    RunSimulated(
        state, kOneKey,
        [] {
            std::unique_ptr<std::string> path = LastDevicePath();
            return path ? std::make_unique<OpenKey>(*path) : nullptr;
        },
        [](const OpenKey& key) { return key.Exchange(); });
}
BENCHMARK(BM_SetGetOnOpenHandle)->Unit(benchmark::kMicrosecond);

// One key command's platform cost against a key served by lumo-keysim in another process.
void BM_FeatureReportExchange(benchmark::State& state)
{
    RunSimulated(state, kOneKey, LastDevicePath, [](const std::string& path) { return ExchangeOnce(path); });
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
    const size_t callsBefore = fake.Calls();
    int64_t exchanges = 0;
    for (auto _ : state) {
        if (!ExchangeOnce("/dev/hidraw0")) {
            state.SkipWithError("the pretend node did not answer");
            break;
        }
        if (++exchanges % 1000 == 0) {  // the pretend node records every report; keep it small
            fake.Node(0).setFeatures.clear();
            fake.Node(0).getFeatureRequests.clear();
        }
    }
    // The system calls that reached the pretend node (opens, ioctls, flocks, closes, file types) per command.
    if (exchanges > 0)
        state.counters["syscalls"] = static_cast<double>(fake.Calls() - callsBefore) / static_cast<double>(exchanges);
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
bool WalkAndOpenEvery(size_t expected)
{
    size_t devices = 0;
    for (const std::string& path : WalkDeviceList()) {
        HANDLE device = OpenShared(path);
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (device != INVALID_HANDLE_VALUE && HidD_GetAttributes(device, &attributes))
            ++devices;
        if (device != INVALID_HANDLE_VALUE)
            CloseHandle(device);
    }
    return devices == expected;
}

void BM_Enumeration(benchmark::State& state)
{
    const auto devices = static_cast<int>(state.range(0));
    RunSimulated(
        state, KeyBehindOtherDevices(devices), [] { return std::make_unique<bool>(true); },
        [devices](bool) { return WalkAndOpenEvery(static_cast<size_t>(devices)); });
    state.counters["devices"] = devices;
}
BENCHMARK(BM_Enumeration)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
