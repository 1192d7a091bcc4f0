// The 80-byte block of one SCSI pass-through phase: the 44-byte
// SCSI_PASS_THROUGH_DIRECT, 4 filler bytes and a 32-byte sense area at byte 48.
// It serves as both input and output buffer of one DeviceIoControl call.
#pragma once

#include <platform/kernel.h>

#include <cstdint>

namespace keyclient {

struct ScsiPassThroughBlock {
    SCSI_PASS_THROUGH_DIRECT sptd;
    uint8_t filler[4];
    uint8_t sense[32];
};
static_assert(sizeof(ScsiPassThroughBlock) == 80, "the pass-through block is 80 bytes");

inline constexpr uint8_t kScsiTargetId = 1;
inline constexpr ULONG kScsiTimeOutSeconds = 100;
inline constexpr UCHAR kScsiSenseInfoLength = 24;
inline constexpr ULONG kScsiSenseInfoOffset = 48;

// The write phase: L bytes to the key, command block 0xDD 0xFE 0x00 and L low byte first.
ScsiPassThroughBlock MakeScsiWriteBlock(uint32_t L, uint32_t dataBuffer);
// The read phase: length bytes from the key, command block 0xD1 0xFE 0x00 0x00 0x00 and
// the length low byte first.
ScsiPassThroughBlock MakeScsiReadBlock(uint32_t length, uint32_t dataBuffer);

}  // namespace keyclient
