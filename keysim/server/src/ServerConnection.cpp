/*
 * Moves bytes between one non-blocking client socket and two buffers. Receive appends what arrives
 * to input_, NextRequest cuts whole request frames from it at consumed_, and Send and Flush drain
 * queued replies from output_ at sent_. Every byte moved either way updates lastProgress_, which
 * StallDue uses to time out a half-received frame.
 */
#include "ServerConnection.h"

#include <simwire/Frames.h>

#include <cerrno>
#include <span>

#include <sys/socket.h>

namespace keysim {

namespace {

constexpr size_t kReceiveChunk = 64 * 1024;
// What one Receive takes at most, so one busy peer cannot hold the loop.
constexpr size_t kReceivePerCall = 4 * kReceiveChunk;

}  // namespace

ServerConnection::ServerConnection(UniqueFd fd, int device, bool drive)
    : fd_(std::move(fd)), lastActive_(Clock::now()), lastProgress_(lastActive_)
{
    session_.device = device;
    session_.drive = drive;
}

bool ServerConnection::Receive()
{
    // Dropping already-framed bytes here, not in NextRequest, keeps the buffer from growing while
    // erasing once per Receive instead of once per frame.
    if (consumed_ > 0) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
    uint8_t chunk[kReceiveChunk];
    for (size_t taken = 0; taken < kReceivePerCall;) {
        const ssize_t n = ::recv(fd_.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            input_.insert(input_.end(), chunk, chunk + n);
            taken += static_cast<size_t>(n);
            lastProgress_ = Clock::now();
            // A read shorter than the chunk means the socket had nothing more waiting.
            if (static_cast<size_t>(n) < sizeof chunk)
                return true;  // drained for now: the loop is told when more comes
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // recv returning 0 is an orderly close and gives false; EAGAIN gives true; any other error
        // gives false with peerClosed_ left false.
        peerClosed_ = n == 0;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    // The per-call cap was reached with data possibly left in the socket; a later call reads it.
    return true;
}

simwire::FrameScan ServerConnection::NextRequest(uint8_t& op, std::vector<uint8_t>& payload)
{
    size_t frameSize = 0;
    const auto scan = simwire::ScanRequest(std::span<const uint8_t>(input_).subspan(consumed_), op, payload, frameSize);
    if (scan == simwire::FrameScan::Whole)
        consumed_ += frameSize;
    return scan;
}

bool ServerConnection::Send(const std::vector<uint8_t>& frame)
{
    // Once everything queued has gone, the buffer restarts empty instead of growing.
    if (!HasPendingOutput()) {
        output_.clear();
        sent_ = 0;
    }
    output_.insert(output_.end(), frame.begin(), frame.end());
    return Flush();
}

bool ServerConnection::Flush()
{
    while (HasPendingOutput()) {
        const ssize_t n =
            ::send(fd_.Get(), output_.data() + sent_, output_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent_ += static_cast<size_t>(n);
            lastProgress_ = Clock::now();  // a half frame behind unsent replies waits on us, not on the peer
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

std::optional<ServerConnection::Clock::time_point> ServerConnection::StallDue(Clock::duration deadline) const
{
    // No deadline while nothing is half received, replies are still unsent, or the peer has
    // closed.
    if (consumed_ == input_.size() || HasPendingOutput() || peerClosed_)
        return std::nullopt;
    return lastProgress_ + deadline;
}

}  // namespace keysim
