#include "src/MemoryPieces.h"

#include "src/MemoryCommands.h"
#include "src/Transact.h"

#include <algorithm>

namespace keylib {
namespace {

constexpr int16_t kShortReportPiece = 16;  // for reports shorter than 105 bytes
constexpr int16_t kSmallestBlockSize = 100;

}  // namespace

int16_t ReadPieceLength(int16_t blockSize) { return blockSize < kSmallestBlockSize ? kShortReportPiece : blockSize; }

int16_t WritePieceLength(int16_t readPiece) { return static_cast<int16_t>(readPiece - 8); }

ResultCode ProbeReadPiece(const std::string& Path, int16_t& readPiece)
{
    int16_t blockSize = 0;
    const ResultCode probed = QueryPayloadSize(Path, blockSize);
    if (probed == result::Success)
        readPiece = ReadPieceLength(blockSize);
    return probed;
}

ResultCode ReadPieces(std::span<uint8_t> data, int32_t address, int32_t count, int16_t readPiece,
                      const MemoryPassword& password, const std::string& Path)
{
    // Full pieces, then what remains; the pieces start at address and are not aligned.
    for (int32_t done = 0; done < count;) {
        const int32_t piece = std::min<int32_t>(readPiece, count - done);
        const ResultCode code =
            ReadBlock(data, static_cast<int16_t>(address + done), static_cast<int16_t>(piece), password, Path, done);
        if (code != result::Success)
            return code;
        done += piece;
    }
    return result::Success;
}

ResultCode WritePieces(std::span<const uint8_t> data, int32_t address, int32_t count, int16_t writePiece,
                       const MemoryPassword& password, const std::string& Path)
{
    // The head runs up to the next multiple of w (a full piece when address is one).
    int32_t piece = std::min<int32_t>(writePiece - address % writePiece, count);
    for (int32_t done = 0; done < count; piece = std::min<int32_t>(writePiece, count - done)) {
        const ResultCode code =
            WriteBlock(data, static_cast<int16_t>(address + done), static_cast<int16_t>(piece), password, Path, done);
        if (code != result::Success)
            return code;
        done += piece;
    }
    return result::Success;
}

}  // namespace keylib
