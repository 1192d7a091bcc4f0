/*
 * Builds the pass-through blocks for the write and read phases. A shared builder fills the common
 * fields, and each maker adds its direction and command bytes with the length low byte first.
 */
#include "ScsiBlock.h"

#include <protocol/LumoProtocol.h>

namespace keyclient {

namespace {

ScsiPassThroughBlock MakeBlock(UCHAR dataIn, uint32_t length, uint32_t dataBuffer)
{
    ScsiPassThroughBlock block{};
    block.sptd.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    block.sptd.ScsiStatus = 0;
    block.sptd.PathId = 0;
    block.sptd.TargetId = kScsiTargetId;
    block.sptd.Lun = 0;
    // The command-block length is the whole Cdb array, whatever number of its bytes are set.
    block.sptd.CdbLength = sizeof block.sptd.Cdb;
    block.sptd.SenseInfoLength = kScsiSenseInfoLength;
    block.sptd.DataIn = dataIn;
    block.sptd.DataTransferLength = length;
    block.sptd.TimeOutValue = kScsiTimeOutSeconds;
    block.sptd.DataBuffer = dataBuffer;
    block.sptd.SenseInfoOffset = kScsiSenseInfoOffset;
    return block;
}

}  // namespace

ScsiPassThroughBlock MakeScsiWriteBlock(uint32_t L, uint32_t dataBuffer)
{
    ScsiPassThroughBlock block = MakeBlock(SCSI_IOCTL_DATA_OUT, L, dataBuffer);
    block.sptd.Cdb[0] = protocol::scsi::WriteOperation;
    block.sptd.Cdb[1] = protocol::scsi::Signature;
    block.sptd.Cdb[2] = 0x00;
    // L = 300 gives Cdb[3] = 0x2C and Cdb[4] = 0x01.
    block.sptd.Cdb[3] = static_cast<UCHAR>(L & 0xFF);
    block.sptd.Cdb[4] = static_cast<UCHAR>((L >> 8) & 0xFF);
    return block;
}

ScsiPassThroughBlock MakeScsiReadBlock(uint32_t length, uint32_t dataBuffer)
{
    ScsiPassThroughBlock block = MakeBlock(SCSI_IOCTL_DATA_IN, length, dataBuffer);
    block.sptd.Cdb[0] = protocol::scsi::ReadOperation;
    block.sptd.Cdb[1] = protocol::scsi::Signature;
    block.sptd.Cdb[2] = 0x00;
    block.sptd.Cdb[3] = 0x00;
    block.sptd.Cdb[4] = 0x00;
    // The read length sits at Cdb[5..6]: 17 gives 0x11, 0x00.
    block.sptd.Cdb[5] = static_cast<UCHAR>(length & 0xFF);
    block.sptd.Cdb[6] = static_cast<UCHAR>((length >> 8) & 0xFF);
    return block;
}

}  // namespace keyclient
