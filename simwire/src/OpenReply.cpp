/*
 * Converts an OpenReply to and from its payload bytes. The payload holds three little-endian
 * 16-bit fields (vendor, product and version) at offsets 0, 2 and 4, and the descriptor bytes
 * follow from kOpenReplyFixedSize to the end.
 */
#include <simwire/Frames.h>
#include <simwire/OpenReply.h>

#include <algorithm>

namespace simwire {

std::vector<uint8_t> EncodeOpenReply(const OpenReply& reply)
{
    std::vector<uint8_t> payload(kOpenReplyFixedSize + reply.descriptor.size());
    StoreLe16(payload.data(), reply.vendorId);
    StoreLe16(payload.data() + 2, reply.productId);
    StoreLe16(payload.data() + 4, reply.versionNumber);
    std::copy(reply.descriptor.begin(), reply.descriptor.end(), payload.begin() + kOpenReplyFixedSize);
    return payload;
}

bool DecodeOpenReply(std::span<const uint8_t> payload, OpenReply& reply)
{
    // A payload shorter than the fixed part is refused and reply is left untouched. Any bytes
    // after the fixed part, even none, become the descriptor.
    if (payload.size() < kOpenReplyFixedSize)
        return false;
    reply.vendorId = LoadLe16(payload.data());
    reply.productId = LoadLe16(payload.data() + 2);
    reply.versionNumber = LoadLe16(payload.data() + 4);
    reply.descriptor.assign(payload.begin() + kOpenReplyFixedSize, payload.end());
    return true;
}

}  // namespace simwire
