#include "ReplyReader.h"

#include <simwire/FrameIo.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <span>

namespace platform::devices {

namespace {

constexpr size_t kReceiveChunk = 4096;

}  // namespace

bool ReplyReader::Read(uint32_t& error, std::vector<uint8_t>& payload, std::chrono::steady_clock::time_point deadline)
{
    for (bool firstWait = true;; firstWait = false) {
        size_t frameSize = 0;
        switch (simwire::ScanReply(std::span<const uint8_t>(input_).subspan(consumed_), error, payload, frameSize)) {
        case simwire::FrameScan::Whole: consumed_ += frameSize; return true;
        case simwire::FrameScan::Broken: errno = EMSGSIZE; return false;
        case simwire::FrameScan::Partial: break;
        }
        if (!Receive(firstWait, deadline))
            return false;
    }
}

// The first wait of a reply is a blocking recv (the socket's receive time-out, the
// exchange deadline, bounds it); a reply that comes in pieces waits for the rest no
// longer than the deadline.
bool ReplyReader::Receive(bool firstWait, std::chrono::steady_clock::time_point deadline)
{
    if (consumed_ > 0) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
    const size_t kept = input_.size();
    input_.resize(kept + kReceiveChunk);
    ssize_t n;
    for (;;) {
        if (!firstWait) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait{fd_, POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                errno = ETIMEDOUT;
            if (ready <= 0) {
                input_.resize(kept);
                return false;
            }
        }
        n = ::recv(fd_, input_.data() + kept, kReceiveChunk, firstWait ? 0 : MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            firstWait = false;  // the rest of the wait is the deadline's
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (firstWait) {
                errno = ETIMEDOUT;  // the receive time-out ran out
                break;
            }
            continue;
        }
        break;
    }
    if (n == 0)
        errno = ECONNRESET;  // the peer ended the stream: say so, not what an earlier call left
    if (n <= 0) {
        input_.resize(kept);
        return false;
    }
    input_.resize(kept + static_cast<size_t>(n));
    return true;
}

}  // namespace platform::devices
