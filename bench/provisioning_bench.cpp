// A whole provisioning as the remote data update program runs it: the model
// text, the opening with the file's code, the random-key export, the new
// download key, a 32,767-byte BIN, the ID and areas 0, 3 and 2, and CloseKey,
// through the native client against a simulated key. The update file is
// written and read once; the sequence is what is timed.
//
// The file's new download key is the key's own, so the file's verification
// code opens the key again on every run and every run takes the same steps.
#include "SimulatedBench.h"
#include <keysim/tools/UpdateFileWriter.h>

#include <update/Provisioning.h>
#include <update/UpdateFile.h>

#include <keyclient/Lumo.h>
#include <keysim/model/KeyState.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr size_t kBinSize = 32767;  // the largest BIN an update file carries

class NoStatus : public update::StatusSink {
public:
    void SetStatusText(const std::string&) override {}
};

struct Provisioning {
    keyclient::Lumo lumo;
    keyclient::KeyPathBuffer path = {};
    std::unique_ptr<update::UpdateRecord> record = std::make_unique<update::UpdateRecord>();
    update::UpdateSettings settings;
    NoStatus status;
};

// The update file for simulated key 0 as it powers on, in the simulator's folder.
bool ReadUpdateFileForKey(update::UpdateRecord& record)
{
    const keysim::KeyState key = keysim::DefaultKeyState(0);
    keysim::tools::UpdateFileContent content = keysim::tools::ContentForKey(key, kBinSize);
    std::vector<uint8_t> downloadKey = key.downloadKey;
    downloadKey.resize(content.newKeyData.size(), 0xFF);
    std::copy(downloadKey.begin(), downloadKey.end(), content.newKeyData.begin());

    const char* folder = std::getenv("LUMO_KEYSIM_DIR");
    if (folder == nullptr)
        return false;
    const std::string path = std::string(folder) + "/update.dat";
    keysim::tools::WriteUpdateFile(path, content);
    update::UpdateContext context;
    return update::OpenUpdateFile(path, context) && update::ReadUpdateFile(record, context);
}

std::unique_ptr<Provisioning> PrepareProvisioning()
{
    auto provisioning = std::make_unique<Provisioning>();
    if (provisioning->lumo.FindPort(0, provisioning->path) != 0 || !ReadUpdateFileForKey(*provisioning->record))
        return nullptr;
    return provisioning;
}

void BM_Provisioning(benchmark::State& state)
{
    RunSimulated(state, kOneKey, PrepareProvisioning, [](Provisioning& run) {
        update::UpdateContext context(&run.lumo);
        return update::UpdateKeyFromFile(run.path, run.status, context, *run.record, run.settings);
    });
}
BENCHMARK(BM_Provisioning)->Unit(benchmark::kMillisecond);

}  // namespace
