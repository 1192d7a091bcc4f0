#include <keysim/wire/FrameIo.h>
#include <keysim/wire/Frames.h>

#include <cerrno>

#include <sys/socket.h>
#include <sys/types.h>

namespace keysim_wire {

namespace {

std::vector<uint8_t> Frame(std::span<const uint8_t> header, std::span<const uint8_t> payload)
{
    std::vector<uint8_t> frame;
    frame.reserve(header.size() + payload.size());
    frame.insert(frame.end(), header.begin(), header.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Repeats one transfer step (given the bytes done so far, it returns what recv or
// send returns) until `length` bytes have gone; an interrupted step is retried.
template <typename Step>
bool TransferAll(size_t length, Step step)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The payload of `length` bytes that follows a header; a length above the limit is a broken peer.
bool ReadPayload(int fd, uint32_t length, std::vector<uint8_t>& payload)
{
    if (length > kMaxPayload)
        return false;
    payload.assign(length, 0);
    return length == 0 || ReadExact(fd, payload.data(), length);
}

}  // namespace

bool ReadExact(int fd, uint8_t* data, size_t length)
{
    return TransferAll(length, [&](size_t done) { return ::recv(fd, data + done, length - done, 0); });
}

bool WriteAll(int fd, const uint8_t* data, size_t length)
{
    return TransferAll(length, [&](size_t done) { return ::send(fd, data + done, length - done, MSG_NOSIGNAL); });
}

std::vector<uint8_t> RequestFrame(uint8_t op, std::span<const uint8_t> payload)
{
    uint8_t header[kRequestHeaderSize] = {op};
    StoreLe32(header + 1, static_cast<uint32_t>(payload.size()));
    return Frame(header, payload);
}

std::vector<uint8_t> ReplyFrame(uint32_t error, std::span<const uint8_t> payload)
{
    uint8_t header[kReplyHeaderSize];
    StoreLe32(header, error);
    StoreLe32(header + 4, static_cast<uint32_t>(payload.size()));
    return Frame(header, payload);
}

bool ReadRequest(int fd, uint8_t& op, std::vector<uint8_t>& payload)
{
    uint8_t header[kRequestHeaderSize];
    if (!ReadExact(fd, header, sizeof header))
        return false;
    op = header[0];
    return ReadPayload(fd, LoadLe32(header + 1), payload);
}

bool ReadReply(int fd, uint32_t& error, std::vector<uint8_t>& payload)
{
    uint8_t header[kReplyHeaderSize];
    if (!ReadExact(fd, header, sizeof header))
        return false;
    error = LoadLe32(header);
    return ReadPayload(fd, LoadLe32(header + 4), payload);
}

}  // namespace keysim_wire
