// Simulated keys served in-process from a fresh folder, with the trace of every
// report that crossed, for the client's tests.
#pragma once

#include <keyclient/Lumo.h>
#include <keysim/server/KeyServer.h>
#include <keysim/server/ServerConfig.h>
#include <keysim/server/TraceReader.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace keyclient::test {

using Adjust = std::function<void(keysim::ServerConfig&)>;

class SimulatedKeys {
public:
    // keys keys as devices 0..keys-1; adjust may change the configuration
    // (devices, key state, report length); scenario is a scenario file's text.
    explicit SimulatedKeys(int keys, const Adjust& adjust = {}, const std::string& scenario = {});
    ~SimulatedKeys();
    SimulatedKeys(const SimulatedKeys&) = delete;
    SimulatedKeys& operator=(const SimulatedKeys&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string DevicePath(int device) const;
    keysim::KeyState KeyState(int key) const;
    std::vector<keysim::TraceEvent> Trace() const;
    std::vector<keysim::TraceEvent> Trace(std::string_view event, int device = -1) const;
    // The requests that went out, each the whole report from its report-id byte.
    std::vector<std::vector<uint8_t>> Requests(int device = -1) const;
    // True once every open in the trace has its close (the server traces a close
    // when it sees the connection end, a moment after the client closed it).
    bool EveryOpenClosed() const;
    // The command bytes of those requests, in order.
    std::vector<uint8_t> Commands(int device = -1) const;

private:
    std::string folder_;
    std::string tracePath_;
    std::unique_ptr<keysim::KeyServer> server_;
};

// A KeyPath buffer holding text.
struct Path {
    explicit Path(std::string_view text = {})
    {
        if (!text.empty())
            std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
    }
    KeyPathBuffer buffer{};
    operator const KeyPathBuffer&() const { return buffer; }
    operator KeyPathBuffer&() { return buffer; }
};

// Bytes from a text of hex pairs separated by spaces.
std::vector<uint8_t> Bytes(std::string_view hex);
// count bytes of value.
std::vector<uint8_t> Fill(size_t count, uint8_t value);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);
// Bytes from..from+count of a vector (zero past its end).
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count);

// A fresh temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace keyclient::test
