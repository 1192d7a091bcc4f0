// The reply frames of one simulator connection, read as they come: what one recv
// brings is kept, so a reply usually costs one blocking recv (no poll first), and
// replies that came together (an owed close's and an open's) cost one between them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::devices {

class ReplyReader {
public:
    // fd: a blocking stream socket whose SO_RCVTIMEO bounds the first wait of a reply.
    explicit ReplyReader(int fd) : fd_(fd) {}

    // One whole reply frame. False with errno set when the stream ended (ECONNRESET),
    // broke, the frame announced more than a reply carries (EMSGSIZE), or the reply was
    // not whole by `deadline` (ETIMEDOUT), however the peer trickled it.
    bool Read(uint32_t& error, std::vector<uint8_t>& payload, std::chrono::steady_clock::time_point deadline);
    // Nothing is kept that no reply asked for.
    bool Empty() const { return consumed_ == input_.size(); }

private:
    bool Receive(bool firstWait, std::chrono::steady_clock::time_point deadline);

    int fd_;
    std::vector<uint8_t> input_;
    size_t consumed_ = 0;
};

}  // namespace platform::devices
