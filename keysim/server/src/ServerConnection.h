// One client connection of the server's loop: its non-blocking socket, the bytes it has
// sent that make no whole frame yet, the replies it has not taken yet, and the handle it
// holds (at most one at a time).
#pragma once

#include "UniqueFd.h"

#include <simwire/FrameIo.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace keysim {

// The handle a connection holds, as the frame handlers see it.
struct HandleSession {
    int device = 0;
    bool drive = false;  // reached by the drive socket: SCSI frames only
    bool opened = false;
    bool exclusive = false;  // opened sharing nothing
    uint32_t pid = 0;
};

class ServerConnection {
public:
    using Clock = std::chrono::steady_clock;

    ServerConnection(UniqueFd fd, int device, bool drive);

    int Fd() const { return fd_.Get(); }
    HandleSession& Session() { return session_; }
    const HandleSession& Session() const { return session_; }

    // Takes what has arrived (a bounded amount per call). False when the peer ended or
    // broke the stream; whole frames received before that can still be taken.
    bool Receive();
    // The next whole request frame of what has arrived.
    simwire::FrameScan NextRequest(uint8_t& op, std::vector<uint8_t>& payload);

    // Queues a reply frame and sends what the socket takes now. False when the peer went away.
    bool Send(const std::vector<uint8_t>& frame);
    // Sends what it can of the queued replies. False when the peer went away.
    bool Flush();
    bool HasPendingOutput() const { return sent_ < output_.size(); }
    // Nothing half received and nothing unsent: a connection at rest between frames.
    bool AtRest() const { return consumed_ == input_.size() && !HasPendingOutput(); }
    // The peer closed its side (an end of stream, not an error).
    bool PeerClosed() const { return peerClosed_; }
    // When a connection that waits for the rest of a frame from its peer (part of one
    // received, no reply waiting to be taken, the stream still open) has waited `deadline`
    // since the peer last moved a byte either way; nothing when it waits for no frame.
    std::optional<Clock::time_point> StallDue(Clock::duration deadline) const;

    // When it last sent a whole request (or connected): the longest idle is dropped first.
    Clock::time_point LastActive() const { return lastActive_; }
    void Touch() { lastActive_ = Clock::now(); }

    // The events the loop waits for on it now (kept to change only when they change).
    uint32_t armed = 0;
    // Set after the reply that ends the connection (a refused open): it ends once that is sent.
    bool endAfterReply = false;

private:
    UniqueFd fd_;
    HandleSession session_;
    std::vector<uint8_t> input_;
    size_t consumed_ = 0;  // bytes of input_ already taken as frames
    std::vector<uint8_t> output_;
    size_t sent_ = 0;
    bool peerClosed_ = false;
    Clock::time_point lastActive_;
    Clock::time_point lastProgress_;  // the last byte received or sent
};

}  // namespace keysim
