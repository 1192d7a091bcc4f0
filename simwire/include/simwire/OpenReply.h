// The payload of a successful Open's reply: what a handle needs for its life, so that
// asking a handle for its attributes or its report descriptor costs no exchange.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace simwire {

struct OpenReply {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
    std::vector<uint8_t> descriptor;  // the HID report descriptor (empty for none)
};

inline constexpr size_t kOpenReplyFixedSize = 6;  // u16 vendor, u16 product, u16 version

// u16 vendor id, u16 product id, u16 version number, then the descriptor.
std::vector<uint8_t> EncodeOpenReply(const OpenReply& reply);
// False when the payload is shorter than its fixed fields.
bool DecodeOpenReply(std::span<const uint8_t> payload, OpenReply& reply);

}  // namespace simwire
