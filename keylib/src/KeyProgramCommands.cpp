/*
 * Encodes the key-program commands into a zeroed 256-byte ProgramBuffer and runs each one as a
 * single Transact on the key path. Byte 1 is always the command. The length given to Transact
 * counts bytes from byte 1 on, so a command with a count byte and m data bytes sends m + 2.
 * Commands with nothing to return read only the two status bytes through StatusCommand.
 * GetVarChunk and SetDownLodKeyRaw copy answer bytes from offset 2 into the caller's storage
 * whatever the result. Buffers that hold key texts or verification codes are wiped on exit.
 */
#include "src/KeyProgramCommands.h"

#include "core/HexText.h"
#include "src/Transact.h"

#include <platform/SecureZero.h>
#include <protocol/LumoProtocol.h>

#include <algorithm>

namespace keylib {
namespace {

namespace cmd = protocol::cmd;

constexpr int16_t kStatusOnly = 2;  // answer bytes 0-1: the key status

// Commands whose answer is the key status alone.
ResultCode StatusCommand(const std::string& Path, const ProgramBuffer& request, size_t n)
{
    ProgramBuffer answer{};
    // The answer is dropped, so only Transact's result reaches the caller.
    return Transact(request, static_cast<int16_t>(n), answer, kStatusOnly, Path);
}

// A DownloadKey field from request byte at: the text's ANSI bytes, the rest of
// the field left as the 0xFF it was filled with, no terminating zero.
void PutKeyField(ProgramBuffer& request, size_t at, std::string_view ansiKey)
{
    // A key longer than 16 bytes is cut to its first 16. A 5-byte key leaves the field's last 11
    // bytes as 0xFF.
    std::copy_n(ansiKey.begin(), std::min(ansiKey.size(), kKeyTextField),
                request.begin() + static_cast<std::ptrdiff_t>(at));
}

// Commands whose data is a count m in byte 2 and m bytes from byte 3 (0x80, 0x8B).
ResultCode CountedBytesCommand(const std::string& Path, uint8_t command, std::span<const uint8_t> bytes, size_t largest)
{
    ProgramBuffer request{};
    // The clamp keeps m within one report and within the count byte. Handing DownLoadBlock 300
    // bytes sends only the first 252.
    const size_t m = std::min(bytes.size(), largest);
    request[1] = command;
    request[2] = static_cast<uint8_t>(m);
    std::copy_n(bytes.begin(), m, request.begin() + 3);
    // The length is the command, the count byte and the m data bytes.
    return StatusCommand(Path, request, m + 2);
}

// Request bytes 1-5 of a variable command: the command, the position, m, 0.
ProgramBuffer VariableRunRequest(uint8_t command, int32_t position, size_t m)
{
    ProgramBuffer request{};
    request[1] = command;
    PutWordAt(request, 2, static_cast<uint16_t>(position));  // a position past 32,767 goes out as its low 16 bits
    request[4] = static_cast<uint8_t>(m);
    request[5] = 0;
    return request;
}

}  // namespace

void PutWordAt(ProgramBuffer& request, size_t at, uint16_t value)
{
    // at() throws std::out_of_range if at + 1 passes byte 255. 0x1234 goes out as 0x34 and then
    // 0x12.
    request.at(at) = static_cast<uint8_t>(value & 0xFF);
    request.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

int16_t ApiParamPieceCount(uint8_t lengthByte)
{
    // A length byte of 0 means a full piece of 251.
    if (lengthByte == 0)
        return kApiParamChunkSize;
    // A length of 100 stays 100, while 253 is cut to the 252 bytes the answer holds.
    return std::min<int16_t>(lengthByte, kApiParamPieceRoom);
}

ResultCode DownLoadBlock(const std::string& Path, std::span<const uint8_t> block)
{
    return CountedBytesCommand(Path, cmd::DownLoadBlock, block, kPlainBlockSize);
}

ResultCode BeginDownLoad(const std::string& Path, bool bIsEnc)
{
    ProgramBuffer request{};
    request[1] = cmd::BeginDownLoad;
    request[2] = bIsEnc ? 1 : 0;
    return StatusCommand(Path, request, 2);
}

ResultCode RunFuntionRaw(const std::string& Path, std::string_view ansiName)
{
    ProgramBuffer request{};
    // Even at the largest name of 24 bytes, the terminating zero lands at byte 26, inside the
    // buffer, and the length L + 2 sends it.
    const size_t L = std::min(ansiName.size(), kMaxFunctionName);
    request[1] = cmd::RunFuntion;
    std::copy_n(ansiName.begin(), L, request.begin() + 2);
    request[L + 2] = 0;  // the name's terminating zero
    return StatusCommand(Path, request, L + 2);
}

ResultCode SetVarChunk(const std::string& Path, int32_t position, std::span<const uint8_t> chunk)
{
    const size_t m = std::min(chunk.size(), static_cast<size_t>(kVarChunkSize));
    ProgramBuffer request = VariableRunRequest(cmd::SetVar, position, m);
    // The data starts at byte 6, after the five header bytes set by VariableRunRequest.
    std::copy_n(chunk.begin(), m, request.begin() + 6);
    return StatusCommand(Path, request, m + 5);
}

ResultCode GetVarChunk(const std::string& Path, int32_t position, std::span<uint8_t> chunk)
{
    ProgramBuffer answer{};
    const size_t m = std::min(chunk.size(), static_cast<size_t>(kVarChunkSize));
    const ProgramBuffer request = VariableRunRequest(cmd::GetVar, position, m);
    // m + 2 answer bytes are requested: 2 status bytes, then m variable bytes.
    const ResultCode code = Transact(request, 5, answer, static_cast<int16_t>(m + 2), Path);
    // The copy runs whatever the code is, so a failed chunk still overwrites the caller's range.
    std::copy_n(answer.begin() + 2, m, chunk.begin());
    return code;
}

ResultCode SetDownLodKeyRaw(const std::string& Path, std::string_view ansiOldKey, std::string_view ansiNewKey,
                            VerfCodeBytes& verfCode)
{
    ProgramBuffer request{};
    ProgramBuffer answer{};
    const platform::WipedOnExit wipeKeys(request);  // the old and the new download key
    const platform::WipedOnExit wipeCode(answer);   // the new verification code
    request[1] = cmd::SetDownLodKey;
    // Bytes 2-33 are the two 16-byte fields, at 2 and at 18, and both are pre-filled with 0xFF.
    std::fill(request.begin() + 2, request.begin() + 34, 0xFF);
    PutKeyField(request, 2, ansiOldKey);
    PutKeyField(request, 18, ansiNewKey);
    // The length of 33 is the command plus both fields. The 10-byte answer is 2 status bytes plus
    // the 8-byte code.
    const ResultCode code = Transact(request, 33, answer, 10, Path);
    // The copy is unconditional, so verfCode is overwritten even when the transaction failed.
    std::copy_n(answer.begin() + 2, verfCode.size(), verfCode.begin());
    return code;
}

ResultCode OpenKeyRaw(const std::string& Path, const std::string& VerfCode)
{
    ProgramBuffer request{};
    const platform::WipedOnExit wipeCode(request);  // the verification code
    request[1] = cmd::OpenKey;
    // The window handed over ends after byte 17, which is where the 16-byte field that starts at
    // byte 2 ends.
    HexToBytesAt(VerfCode, std::span<uint8_t>(request).first(2 + kKeyTextField), 2);
    return StatusCommand(Path, request, 17);
}

ResultCode CloseKeyRaw(const std::string& Path)
{
    ProgramBuffer request{};
    request[1] = cmd::CloseKey;
    return StatusCommand(Path, request, 1);
}

ResultCode GetApiParamPiece(const std::string& Path, ProgramBuffer& answer)
{
    ProgramBuffer request{};
    request[1] = cmd::GetApiParam;
    // 255 is the largest answer. The caller reads the piece length at byte 2 and the data from
    // byte 3.
    return Transact(request, 1, answer, 255, Path);
}

ResultCode SetApiParamChunk(const std::string& Path, std::span<const uint8_t> chunk)
{
    return CountedBytesCommand(Path, cmd::SetApiParam, chunk, kApiParamChunkSize);
}

ResultCode GetFuncVerRaw(const std::string& Path, ProgramBuffer& answer, bool& answered)
{
    ProgramBuffer request{};
    request[1] = cmd::GetFuncVer;
    // This overload also reports through answered whether any answer arrived, separately from the
    // result code.
    return Transact(request, 1, answer, 2, Path, answered);
}

}  // namespace keylib
