#include "ReplyReader.h"

#include <simwire/Frames.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform::devices {

namespace {

constexpr size_t kReceiveChunk = 4096;

}  // namespace

bool ReplyReader::Read(uint32_t& error, std::vector<uint8_t>& payload, std::chrono::steady_clock::time_point deadline)
{
    for (bool firstWait = true;; firstWait = false) {
        const size_t have = input_.size() - consumed_;
        if (have >= simwire::kReplyHeaderSize) {
            const uint8_t* frame = input_.data() + consumed_;
            const uint32_t length = simwire::LoadLe32(frame + 4);
            if (length > simwire::kMaxPayload) {
                errno = EMSGSIZE;
                return false;
            }
            if (have >= simwire::kReplyHeaderSize + length) {
                error = simwire::LoadLe32(frame);
                payload.assign(frame + simwire::kReplyHeaderSize, frame + simwire::kReplyHeaderSize + length);
                consumed_ += simwire::kReplyHeaderSize + length;
                return true;
            }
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
