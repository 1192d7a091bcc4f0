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
// With a deadline a step that would block waits for `events` on fd for the time left,
// and so does the first step when `waitFirst` (the bytes are not expected yet).
template <typename Step>
bool TransferAll(size_t length, Step step, int fd = -1, short events = 0, const Deadline* deadline = nullptr,
                 bool waitFirst = true)
{
    size_t done = 0;
    bool waitNow = waitFirst;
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

bool ReadExactBy(int fd, uint8_t* data, size_t length, const Deadline* deadline, bool waitFirst = true)
{
    const int flags = deadline != nullptr ? MSG_DONTWAIT : 0;
    return TransferAll(
        length, [&](size_t done) { return ::recv(fd, data + done, length - done, flags); }, fd, POLLIN, deadline,
        waitFirst);
}

// The payload of `length` bytes that follows a header; a length above the limit is a broken
// peer (false with errno EMSGSIZE).
bool ReadPayload(int fd, uint32_t length, std::vector<uint8_t>& payload, const Deadline* deadline = nullptr)
{
    if (length > kMaxPayload) {
        errno = EMSGSIZE;
        return false;
    }
    payload.assign(length, 0);
    // The payload mostly came with its header: read before waiting.
    return length == 0 || ReadExactBy(fd, payload.data(), length, deadline, false);
}

bool ReadReplyWithin(int fd, uint32_t& error, std::vector<uint8_t>& payload, const Deadline* deadline)
{
    uint8_t header[kReplyHeaderSize];
    if (!ReadExactBy(fd, header, sizeof header, deadline))
        return false;
    error = LoadLe32(header);
    return ReadPayload(fd, LoadLe32(header + 4), payload, deadline);
}

}  // namespace

bool ReadExact(int fd, uint8_t* data, size_t length) { return ReadExactBy(fd, data, length, nullptr); }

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

FrameScan ScanRequest(std::span<const uint8_t> bytes, uint8_t& op, std::vector<uint8_t>& payload, size_t& frameSize)
{
    if (bytes.size() < kRequestHeaderSize)
        return FrameScan::Partial;
    const uint32_t length = LoadLe32(bytes.data() + 1);
    if (length > MaxRequestPayload(bytes[0]))
        return FrameScan::Broken;
    if (bytes.size() - kRequestHeaderSize < length)
        return FrameScan::Partial;
    op = bytes[0];
    payload.assign(bytes.begin() + kRequestHeaderSize, bytes.begin() + kRequestHeaderSize + length);
    frameSize = kRequestHeaderSize + length;
    return FrameScan::Whole;
}

bool ReadReply(int fd, uint32_t& error, std::vector<uint8_t>& payload)
{
    return ReadReplyWithin(fd, error, payload, nullptr);
}

bool ReadReplyBy(int fd, uint32_t& error, std::vector<uint8_t>& payload, Deadline deadline)
{
    return ReadReplyWithin(fd, error, payload, &deadline);
}

bool WriteAllBy(int fd, const std::vector<uint8_t>& bytes, Deadline deadline)
{
    return TransferAll(
        bytes.size(),
        [&](size_t done) { return ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT); },
        fd, POLLOUT, &deadline, false);
}

}  // namespace simwire
