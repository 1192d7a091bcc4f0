// The private steps of the download-key, BIN download and key-program commands
// (0x80 to 0x8C): each fills a zeroed request, runs one transaction on its key
// path and gives the transaction's result. None takes the semaphore; the public
// method around it holds "ex_sim".
#pragma once

#include <keylib/ResultCode.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace keylib {

// Requests and answers of these commands fit report bytes 0-254 (the largest
// answer is the 255 bytes of 0x8A).
using ProgramBuffer = std::array<uint8_t, 256>;

using VerfCodeBytes = std::array<uint8_t, 8>;

inline constexpr int16_t kEncryptedBlockSize = 248;  // BIN block of an encrypted download
inline constexpr int16_t kPlainBlockSize = 252;      // BIN block of a plain download
inline constexpr int16_t kVarChunkSize = 249;        // variables per 0x84 or 0x85
inline constexpr int16_t kApiParamChunkSize = 251;   // API parameters per 0x8B, and per full 0x8A piece
inline constexpr int16_t kApiParamPieceRoom = 252;   // bytes an 0x8A answer holds from byte 3 on
inline constexpr size_t kKeyTextField = 16;          // a DownloadKey field, and the most ANSI bytes of a key text
inline constexpr size_t kMaxFunctionName = 24;       // ANSI bytes of a function name (25 with its zero)

// The two bytes of a 16-bit value, low byte first, into request bytes at and at + 1.
void PutWordAt(ProgramBuffer& request, size_t at, uint16_t value);

// How many bytes of an 0x8A piece to take for its length byte: 0 is a full piece
// of 251; a length above 251 takes at most the 252 bytes the answer holds.
int16_t ApiParamPieceCount(uint8_t lengthByte);

ResultCode DownLoadBlock(const std::string& Path, std::span<const uint8_t> block);  // 0x80, at most 252 bytes
ResultCode BeginDownLoad(const std::string& Path, bool bIsEnc);                     // 0x81
ResultCode RunFuntionRaw(const std::string& Path, std::string_view ansiName);       // 0x82, at most 24 bytes
// 0x84: the chunk (at most 249 bytes) to the variables at position, its low 16 bits on the wire.
ResultCode SetVarChunk(const std::string& Path, int32_t position, std::span<const uint8_t> chunk);
// 0x85: chunk.size() bytes (at most 249) from position into chunk, also when the key refused
// (zeros when no answer arrived).
ResultCode GetVarChunk(const std::string& Path, int32_t position, std::span<uint8_t> chunk);
// 0x86: OldKey and NewKey as DownloadKey fields (ANSI, at most 16 bytes each); the new
// VerfCode from answer bytes 2-9, zeros after a failed exchange.
ResultCode SetDownLodKeyRaw(const std::string& Path, std::string_view ansiOldKey, std::string_view ansiNewKey,
                            VerfCodeBytes& verfCode);
ResultCode OpenKeyRaw(const std::string& Path, const std::string& VerfCode);           // 0x87, at most 16 characters
ResultCode CloseKeyRaw(const std::string& Path);                                       // 0x88
ResultCode GetApiParamPiece(const std::string& Path, ProgramBuffer& answer);           // 0x8A, 255 answer bytes
ResultCode SetApiParamChunk(const std::string& Path, std::span<const uint8_t> chunk);  // 0x8B, at most 251
ResultCode GetFuncVerRaw(const std::string& Path, ProgramBuffer& answer, bool& answered);  // 0x8C

}  // namespace keylib
