// Whole frames on a stream socket: the full-read and full-write loops, and the
// request and reply frames of <keysim/wire/Frames.h> built and read with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace keysim_wire {

// False on end of stream or an error (a time-out included) before all `length` bytes arrived.
bool ReadExact(int fd, uint8_t* data, size_t length);
// False when the peer went away before all bytes were sent (no SIGPIPE).
bool WriteAll(int fd, const uint8_t* data, size_t length);
inline bool WriteAll(int fd, const std::vector<uint8_t>& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

// u8 op, u32 length, payload.
std::vector<uint8_t> RequestFrame(uint8_t op, std::span<const uint8_t> payload);
// u32 error, u32 length, payload.
std::vector<uint8_t> ReplyFrame(uint32_t error, std::span<const uint8_t> payload);

// One whole frame read from fd. False when the stream ended or broke before the
// frame was whole, or its length is above kMaxPayload (a broken peer).
bool ReadRequest(int fd, uint8_t& op, std::vector<uint8_t>& payload);
bool ReadReply(int fd, uint32_t& error, std::vector<uint8_t>& payload);

}  // namespace keysim_wire
