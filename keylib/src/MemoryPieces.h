// The pieces of the user-memory range and text transfers. The read piece r is the
// key's block size (FeatureReportByteLength - 5), 16 when that is below 100; the
// write piece w is r - 8. Reads are cut from the first address on; writes begin
// with a head up to the next multiple of w, so every later piece starts at one.
// The walks take no semaphore; they stop at the first piece that fails.
#pragma once

#include "src/MemoryPassword.h"
#include <keylib/ResultCode.h>

#include <cstdint>
#include <span>
#include <string>

namespace keylib {

int16_t ReadPieceLength(int16_t blockSize);
int16_t WritePieceLength(int16_t readPiece);

// The key's read piece by the block-size probe (which opens and closes the key): 0, -92 or -93.
ResultCode ProbeReadPiece(const std::string& Path, int16_t& readPiece);

// count bytes from address into data elements 0 to count - 1, piece by piece.
ResultCode ReadPieces(std::span<uint8_t> data, int32_t address, int32_t count, int16_t readPiece,
                      const MemoryPassword& password, const std::string& Path);

// data elements 0 to count - 1 written from address on, head first.
ResultCode WritePieces(std::span<const uint8_t> data, int32_t address, int32_t count, int16_t writePiece,
                       const MemoryPassword& password, const std::string& Path);

}  // namespace keylib
