// Whole frames on a stream socket: the full-read and full-write loops, and the
// request and reply frames of <simwire/Frames.h> built and read with them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace simwire {

// False on end of stream or an error (a time-out included) before all `length` bytes arrived.
bool ReadExact(int fd, uint8_t* data, size_t length);
// False when the peer went away before all bytes were sent (no SIGPIPE).
bool WriteAll(int fd, const uint8_t* data, size_t length);
inline bool WriteAll(int fd, const std::vector<uint8_t>& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }
// The same for a file: false with errno set when not all of `text` was written.
bool WriteFileAll(int fd, std::string_view text);

// u8 op, u32 length, payload.
std::vector<uint8_t> RequestFrame(uint8_t op, std::span<const uint8_t> payload);
// u32 error, u32 length, payload.
std::vector<uint8_t> ReplyFrame(uint32_t error, std::span<const uint8_t> payload);

// One whole frame read from fd. False when the stream ended or broke before the
// frame was whole (errno as the read left it), or its length is above kMaxPayload
// (a broken peer; errno EMSGSIZE).
bool ReadRequest(int fd, uint8_t& op, std::vector<uint8_t>& payload);
bool ReadReply(int fd, uint32_t& error, std::vector<uint8_t>& payload);

// The first request frame of `bytes` (what a connection has received so far, unread frames
// first): Whole with its op, payload and size in bytes; Partial while more bytes must come;
// Broken as soon as its header announces more than its op carries (MaxRequestPayload).
enum class FrameScan { Whole, Partial, Broken };
FrameScan ScanRequest(std::span<const uint8_t> bytes, uint8_t& op, std::vector<uint8_t>& payload, size_t& frameSize);
// The same for the first reply frame of what a client has received: Broken as soon as its
// header announces more than kMaxPayload.
FrameScan ScanReply(std::span<const uint8_t> bytes, uint32_t& error, std::vector<uint8_t>& payload, size_t& frameSize);

// As WriteAll, but over when `deadline` passes (then false with errno ETIMEDOUT),
// however slowly the peer takes the bytes.
using Deadline = std::chrono::steady_clock::time_point;
bool WriteAllBy(int fd, const std::vector<uint8_t>& bytes, Deadline deadline);

}  // namespace simwire
