// Fuzzes the simulator's frame readers: any bytes as what a broken or hostile
// peer sends on the stream, read as requests and, on a second stream, as
// replies. Each frame read must be exactly the header and payload the bytes
// hold (written again, the same bytes); the reader must stop, with false, where
// the stream ends inside a frame or a length passes kMaxPayload, and never
// before. The server's decoder of received bytes (ScanRequest) must find the
// same requests, and stop at the header of one longer than its op carries, and the
// client's (ScanReply) the same replies; the open's reply decoder must give back what
// it was given.
#include <simwire/FrameIo.h>
#include <simwire/Frames.h>
#include <simwire/OpenReply.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

// A stream holding exactly the input, then its end: the reading side of a
// socket pair whose other side wrote the bytes and closed.
class InputStream {
public:
    InputStream(const uint8_t* data, size_t size)
    {
        int fds[2];
        Check(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "socketpair failed");
        fd_ = fds[0];
        const int size32 = 1 << 20;
        ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size32, sizeof size32);
        Check(simwire::WriteAll(fds[1], data, size), "the input does not fit the socket");
        ::close(fds[1]);
    }
    ~InputStream() { ::close(fd_); }
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Whether a whole frame with a header of headerSize bytes, its u32 length at
// lengthAt, starts at `at`; its payload length when so.
bool WholeFrameAt(std::span<const uint8_t> bytes, size_t at, size_t headerSize, size_t lengthAt, uint32_t& length)
{
    if (bytes.size() - at < headerSize)
        return false;
    length = simwire::LoadLe32(bytes.data() + at + lengthAt);
    return length <= simwire::kMaxPayload && bytes.size() - at - headerSize >= length;
}

// The two kinds of frame: the header's size, where its u32 length sits, the
// reader and the writer.
struct RequestKind {
    static constexpr size_t kHeaderSize = simwire::kRequestHeaderSize;
    static constexpr size_t kLengthAt = 1;
    using Head = uint8_t;  // the op
    static bool Read(int fd, Head& head, std::vector<uint8_t>& payload)
    {
        return simwire::ReadRequest(fd, head, payload);
    }
    static std::vector<uint8_t> Write(Head head, std::span<const uint8_t> payload)
    {
        return simwire::RequestFrame(head, payload);
    }
    // The server's decoder, and the longest payload a header starting there may announce.
    static simwire::FrameScan Scan(std::span<const uint8_t> bytes, Head& head, std::vector<uint8_t>& payload,
                                   size_t& frameSize)
    {
        return simwire::ScanRequest(bytes, head, payload, frameSize);
    }
    static uint32_t Limit(std::span<const uint8_t> frame) { return simwire::MaxRequestPayload(frame[0]); }
};

struct ReplyKind {
    static constexpr size_t kHeaderSize = simwire::kReplyHeaderSize;
    static constexpr size_t kLengthAt = 4;
    using Head = uint32_t;  // the error
    static bool Read(int fd, Head& head, std::vector<uint8_t>& payload)
    {
        return simwire::ReadReply(fd, head, payload);
    }
    static std::vector<uint8_t> Write(Head head, std::span<const uint8_t> payload)
    {
        return simwire::ReplyFrame(head, payload);
    }
    // The client's decoder, and the longest payload a reply may announce.
    static simwire::FrameScan Scan(std::span<const uint8_t> bytes, Head& head, std::vector<uint8_t>& payload,
                                   size_t& frameSize)
    {
        return simwire::ScanReply(bytes, head, payload, frameSize);
    }
    static uint32_t Limit(std::span<const uint8_t>) { return simwire::kMaxPayload; }
};

// Reads frames of one kind until the reader stops: each where the bytes hold a
// whole one, each the bytes it was read from, and the stop where they hold none.
template <typename Kind> void FuzzFrames(std::span<const uint8_t> bytes)
{
    InputStream stream(bytes.data(), bytes.size());
    size_t at = 0;
    for (;;) {
        uint32_t length = 0;
        const bool whole = WholeFrameAt(bytes, at, Kind::kHeaderSize, Kind::kLengthAt, length);
        typename Kind::Head head{};
        std::vector<uint8_t> payload;
        const bool read = Kind::Read(stream.fd(), head, payload);
        Check(read == whole, "a frame was read where the bytes hold none, or not where they hold one");
        if (!read)
            return;
        const std::vector<uint8_t> frame = Kind::Write(head, payload);
        Check(payload.size() == length && frame.size() == Kind::kHeaderSize + length &&
                  std::equal(frame.begin(), frame.end(), bytes.begin() + static_cast<ptrdiff_t>(at)),
              "a frame read is not the bytes sent");
        at += frame.size();
    }
}

// A decoder over the bytes one side received (the server's of requests, the client's of
// replies): Whole exactly where the stream reader finds a frame no longer than the kind
// allows, Broken as soon as a header announces more than that, else Partial.
template <typename Kind> void FuzzScannedFrames(std::span<const uint8_t> bytes)
{
    size_t at = 0;
    for (;;) {
        const bool tooLong = bytes.size() - at >= Kind::kHeaderSize &&
                             simwire::LoadLe32(bytes.data() + at + Kind::kLengthAt) > Kind::Limit(bytes.subspan(at));
        uint32_t length = 0;
        const bool whole = !tooLong && WholeFrameAt(bytes, at, Kind::kHeaderSize, Kind::kLengthAt, length);
        typename Kind::Head head{};
        std::vector<uint8_t> payload;
        size_t frameSize = 0;
        const auto scan = Kind::Scan(bytes.subspan(at), head, payload, frameSize);
        Check((scan == simwire::FrameScan::Whole) == whole, "the decoder and the reader disagree on a frame");
        if (scan != simwire::FrameScan::Whole) {
            Check((scan == simwire::FrameScan::Broken) == tooLong, "a length past the kind's limit is not broken");
            return;
        }
        const std::vector<uint8_t> frame = Kind::Write(head, payload);
        Check(frameSize == frame.size() &&
                  std::equal(frame.begin(), frame.end(), bytes.begin() + static_cast<ptrdiff_t>(at)),
              "a decoded frame is not the bytes received");
        at += frameSize;
    }
}

void FuzzOpenReply(std::span<const uint8_t> bytes)
{
    simwire::OpenReply opened;
    const bool decoded = simwire::DecodeOpenReply(bytes, opened);
    Check(decoded == (bytes.size() >= simwire::kOpenReplyFixedSize), "an open reply's fixed fields are misread");
    if (decoded) {
        const std::vector<uint8_t> again = simwire::EncodeOpenReply(opened);
        Check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()), "an open reply does not read back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    FuzzFrames<RequestKind>(bytes);
    FuzzFrames<ReplyKind>(bytes);
    FuzzScannedFrames<RequestKind>(bytes);
    FuzzScannedFrames<ReplyKind>(bytes);
    FuzzOpenReply(bytes);
    return 0;
}
