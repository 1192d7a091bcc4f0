// A raw client of the simulator's frame protocol, for the server's own tests.
#pragma once

#include <platform/UniqueHandle.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace keysim::test {

struct WireReply {
    uint32_t error = 0;
    std::vector<uint8_t> payload;
};

class WireClient {
public:
    explicit WireClient(const std::string& socketPath);
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool Connected() const { return fd_.valid(); }
    // Sends raw bytes as they are.
    bool SendRaw(const std::vector<uint8_t>& bytes);
    bool SendFrame(uint8_t op, const std::vector<uint8_t>& payload);
    // Nothing when the server closed the connection.
    std::optional<WireReply> ReadReply();
    std::optional<WireReply> Call(uint8_t op, const std::vector<uint8_t>& payload);

    std::optional<WireReply> Open(uint32_t pid, uint32_t shareMode = 3);
    std::optional<WireReply> Close();
    std::optional<WireReply> SetFeature(const std::vector<uint8_t>& report);
    std::optional<WireReply> GetFeature(size_t length, uint8_t reportId = 1);
    std::optional<WireReply> Scsi(bool dataIn, const std::vector<uint8_t>& cdb, uint32_t dataLength,
                                  const std::vector<uint8_t>& dataOut = {});
    // Closes the sending side only: the replies still come.
    void StopSending();
    // True when the server has closed its end (read gives end of stream) within `wait`.
    bool ClosedByServer(std::chrono::milliseconds wait = std::chrono::seconds(5));

private:
    platform::UniqueHandle<platform::FileDescriptorTraits> fd_;
};

std::vector<uint8_t> Le32(uint32_t value);

}  // namespace keysim::test
