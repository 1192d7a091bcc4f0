#include <simwire/FrameIo.h>
#include <simwire/Frames.h>

#include <cerrno>

#include <poll.h>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace simwire {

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
// With a deadline a step that would block waits for `events` on fd for the time left.
template <typename Step>
bool TransferAll(size_t length, Step step, int fd = -1, short events = 0, const Deadline* deadline = nullptr)
{
    size_t done = 0;
    bool waitNow = false;
    while (done < length) {
        if (deadline != nullptr && waitNow) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            pollfd wait{fd, events, 0};
            const int ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                errno = ETIMEDOUT;
                return false;
            }
            if (ready < 0)
                return false;
        }
        const ssize_t n = step(done);
        waitNow = !(n < 0 && errno == EINTR);
        if (n < 0 && (errno == EINTR || (deadline != nullptr && (errno == EAGAIN || errno == EWOULDBLOCK))))
            continue;
        if (n == 0)
            errno = ECONNRESET;  // the peer ended the stream: say so, not what an earlier call left
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The payload of `length` bytes that follows a header; a length above the limit is a broken
// peer (false with errno EMSGSIZE).
bool ReadPayload(int fd, uint32_t length, std::vector<uint8_t>& payload)
{
    if (length > kMaxPayload) {
        errno = EMSGSIZE;
        return false;
    }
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

bool WriteFileAll(int fd, std::string_view text)
{
    return TransferAll(text.size(), [&](size_t done) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n == 0)
            errno = ENOSPC;
        return n;
    });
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

namespace {

// The first frame of `bytes` whose header of headerSize bytes holds its u32 payload length
// at lengthAt; a length past `limit` is Broken at once.
FrameScan ScanFrame(std::span<const uint8_t> bytes, size_t headerSize, size_t lengthAt, uint32_t limit,
                    std::vector<uint8_t>& payload, size_t& frameSize)
{
    if (bytes.size() < headerSize)
        return FrameScan::Partial;
    const uint32_t length = LoadLe32(bytes.data() + lengthAt);
    if (length > limit)
        return FrameScan::Broken;
    if (bytes.size() - headerSize < length)
        return FrameScan::Partial;
    payload.assign(bytes.begin() + headerSize, bytes.begin() + headerSize + length);
    frameSize = headerSize + length;
    return FrameScan::Whole;
}

}  // namespace

FrameScan ScanRequest(std::span<const uint8_t> bytes, uint8_t& op, std::vector<uint8_t>& payload, size_t& frameSize)
{
    const uint32_t limit = bytes.empty() ? 0 : MaxRequestPayload(bytes[0]);
    const FrameScan scan = ScanFrame(bytes, kRequestHeaderSize, 1, limit, payload, frameSize);
    if (scan == FrameScan::Whole)
        op = bytes[0];
    return scan;
}

FrameScan ScanReply(std::span<const uint8_t> bytes, uint32_t& error, std::vector<uint8_t>& payload, size_t& frameSize)
{
    const FrameScan scan = ScanFrame(bytes, kReplyHeaderSize, 4, kMaxPayload, payload, frameSize);
    if (scan == FrameScan::Whole)
        error = LoadLe32(bytes.data());
    return scan;
}

bool ReadReply(int fd, uint32_t& error, std::vector<uint8_t>& payload)
{
    uint8_t header[kReplyHeaderSize];
    if (!ReadExact(fd, header, sizeof header))
        return false;
    error = LoadLe32(header);
    return ReadPayload(fd, LoadLe32(header + 4), payload);
}

bool WriteAllBy(int fd, const std::vector<uint8_t>& bytes, Deadline deadline)
{
    return TransferAll(
        bytes.size(),
        [&](size_t done) { return ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT); },
        fd, POLLOUT, &deadline);
}

}  // namespace simwire
