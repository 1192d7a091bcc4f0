/*
 * Runs a key simulator server for a test, in a fresh temporary folder, and reads back the JSONL
 * trace the server writes. From that trace it gives filtered events, request reports and command
 * bytes. The constructor points LUMO_KEYSIM_DIR at the simulator folder before the server starts,
 * and the destructor stops the server before deleting the folder. It also provides small
 * byte-vector helpers and a TempFolder that removes itself.
 */
#include "SimulatedKeys.h"

#include <keysim/server/Scenario.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace keyclient::test {

namespace {

std::string MakeFreshFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "keyclient-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the path of the created folder; on
    // failure this throws.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

}  // namespace

SimulatedKeys::SimulatedKeys(int keys, const Adjust& adjust, const std::string& scenario)
    : folder_(MakeFreshFolder()), tracePath_(folder_ + "/trace.jsonl")
{
    const std::string simulatorFolder = folder_ + "/keysim";
    // Overwrites any earlier value, so clients in this process reach this simulator and not
    // another one.
    setenv("LUMO_KEYSIM_DIR", simulatorFolder.c_str(), 1);
    keysim::ServerConfig config = keysim::MakeKeysConfig(simulatorFolder, keys);
    config.tracePath = tracePath_;
    if (!scenario.empty())
        config.scenario = keysim::ParseScenario(scenario);
    // The adjust callback runs last, so it can change anything set above, including the scenario
    // and the trace path.
    if (adjust)
        adjust(config);
    server_ = std::make_unique<keysim::KeyServer>(std::move(config));
    server_->Start();
}

SimulatedKeys::~SimulatedKeys()
{
    // The server is stopped before the folder it uses is removed; a failed removal is ignored.
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string SimulatedKeys::DevicePath(int device) const
{
    return server_->DevicePath(device);
}

keysim::KeyState SimulatedKeys::KeyState(int key) const
{
    return server_->KeyStateSnapshot(key);
}

std::vector<keysim::TraceEvent> SimulatedKeys::Trace() const
{
    return keysim::ReadTraceFile(tracePath_);
}

std::vector<keysim::TraceEvent> SimulatedKeys::Trace(std::string_view event, int device) const
{
    return keysim::Filter(Trace(), event, device);
}

std::vector<std::vector<uint8_t>> SimulatedKeys::Requests(int device) const
{
    std::vector<std::vector<uint8_t>> requests;
    for (const keysim::TraceEvent& event : Trace("set_feature", device))
        requests.push_back(event.report);
    return requests;
}

bool SimulatedKeys::EveryOpenClosed() const
{
    // Closes can reach the trace after the call returns, so this polls every 10 ms for up to 2 s
    // until the open and close counts match.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const auto events = Trace();
        if (keysim::Filter(events, "open").size() == keysim::Filter(events, "close").size())
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<uint8_t> SimulatedKeys::Commands(int device) const
{
    std::vector<uint8_t> commands;
    for (const auto& request : Requests(device))
        commands.push_back(request.size() > 1 ? request[1] : 0);
    return commands;
}

std::vector<uint8_t> Bytes(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    std::istringstream pairs{std::string(hex)};
    std::string pair;
    // Tokens separated by whitespace are read as base 16: "0A FF" gives {0x0A, 0xFF}; a token that
    // is not hex makes stoul throw.
    while (pairs >> pair)
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

std::vector<uint8_t> Fill(size_t count, uint8_t value)
{
    return std::vector<uint8_t>(count, value);
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    // Positions past the source stay zero: Slice({1, 2}, 1, 3) gives {2, 0, 0}.
    std::vector<uint8_t> slice(count, 0);
    for (size_t i = 0; i < count && from + i < bytes.size(); ++i)
        slice[i] = bytes[from + i];
    return slice;
}

TempFolder::TempFolder() : path_(MakeFreshFolder()) {}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace keyclient::test
