/*
 * Builds request frames, sends them over a Unix stream socket to the simulator and reads each
 * reply back as an error code and a payload. The constructor connects once. Open, Close,
 * SetFeature, GetFeature and Scsi each build a payload and pass it to Call, which sends one frame
 * and then waits for one reply. A failed connect leaves the descriptor empty, and ReadReply then
 * returns nothing. StopSending and ClosedByServer let a test half-close the socket and watch for
 * the server ending the connection.
 */
#include "WireClient.h"

#include <simwire/FrameIo.h>
#include <simwire/Frames.h>

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace keysim::test {

// Least significant byte first: 0x12345678 gives 78 56 34 12.
std::vector<uint8_t> Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

WireClient::WireClient(const std::string& socketPath)
{
    fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sizeof-1 bytes are copied and the address was zeroed, so the last byte stays NUL and
    // a path that is too long is cut short.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // On a failed connect the descriptor is closed and reset, so Connected() reports false.
    if (fd_ && ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fd_.reset();
    if (fd_) {
        timeval timeout{5, 0};  // a hung server fails the test instead of hanging it
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
}

bool WireClient::SendRaw(const std::vector<uint8_t>& bytes) { return simwire::WriteAll(fd_.get(), bytes); }

bool WireClient::SendFrame(uint8_t op, const std::vector<uint8_t>& payload)
{
    return SendRaw(simwire::RequestFrame(op, payload));
}

std::optional<WireReply> WireClient::ReadReply()
{
    WireReply reply;
    // An unconnected client returns nothing without trying to read; a failed read also yields
    // nothing.
    if (!fd_ || !simwire::ReadReply(fd_.get(), reply.error, reply.payload))
        return std::nullopt;
    return reply;
}

std::optional<WireReply> WireClient::Call(uint8_t op, const std::vector<uint8_t>& payload)
{
    // A failed send returns at once, so no read waits for the reply to a request that never went
    // out.
    if (!SendFrame(op, payload))
        return std::nullopt;
    return ReadReply();
}

std::optional<WireReply> WireClient::Open(uint32_t pid, uint32_t shareMode)
{
    // The payload is 12 bytes: pid, then 0xC0000000, then shareMode, each little-endian. With pid
    // 7 and the default share mode 3 it is 07 00 00 00 00 00 00 C0 03 00 00 00.
    std::vector<uint8_t> payload = Le32(pid);
    for (uint32_t field : {0xC0000000u, shareMode}) {
        const auto bytes = Le32(field);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    return Call(static_cast<uint8_t>(simwire::Op::Open), payload);
}

std::optional<WireReply> WireClient::Close() { return Call(static_cast<uint8_t>(simwire::Op::Close), {}); }

std::optional<WireReply> WireClient::SetFeature(const std::vector<uint8_t>& report)
{
    return Call(static_cast<uint8_t>(simwire::Op::SetFeature), report);
}

std::optional<WireReply> WireClient::GetFeature(size_t length, uint8_t reportId)
{
    // buffer[0] is written without a check, so length must be at least 1. The report id goes first
    // and the rest stays zero.
    std::vector<uint8_t> buffer(length, 0);
    buffer[0] = reportId;
    return Call(static_cast<uint8_t>(simwire::Op::GetFeature), buffer);
}

std::optional<WireReply> WireClient::Scsi(bool dataIn, const std::vector<uint8_t>& cdb, uint32_t dataLength,
                                          const std::vector<uint8_t>& dataOut)
{
    // The layout is a direction byte (1 for data in), the CDB length, the CDB zero-padded to 16
    // bytes, the data length as four little-endian bytes, then any outgoing data. A 6-byte CDB
    // with no outgoing data gives 1+1+16+4 = 22 bytes.
    std::vector<uint8_t> payload{static_cast<uint8_t>(dataIn ? 1 : 0), static_cast<uint8_t>(cdb.size())};
    std::vector<uint8_t> block(16, 0);
    std::copy(cdb.begin(), cdb.end(), block.begin());
    payload.insert(payload.end(), block.begin(), block.end());
    const auto length = Le32(dataLength);
    payload.insert(payload.end(), length.begin(), length.end());
    payload.insert(payload.end(), dataOut.begin(), dataOut.end());
    return Call(static_cast<uint8_t>(simwire::Op::Scsi), payload);
}

// This is a half-close: the server sees the end of its input, while replies can still be read on
// this side.
void WireClient::StopSending() { ::shutdown(fd_.get(), SHUT_WR); }

bool WireClient::ClosedByServer(std::chrono::milliseconds wait)
{
    pollfd p{fd_.get(), POLLIN, 0};
    // A timeout or a poll error counts as not closed.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return false;
    uint8_t byte;
    // A readable socket whose recv returns zero bytes means end of stream. If a data byte arrived
    // instead, it is consumed and the result is false.
    return ::recv(fd_.get(), &byte, 1, 0) == 0;
}

}  // namespace keysim::test
