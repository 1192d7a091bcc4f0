// The services of the downloaded key program: running a function by name, its
// variables and its API parameter block.
#include <keylib/Lumo.h>

#include "core/KeySemaphore.h"
#include "src/KeyProgramCommands.h"

#include <platform/ansi.h>

#include <algorithm>
#include <span>
#include <stdexcept>

namespace keylib {
namespace {

// The caller's array holds at least length bytes; checked before any hold is taken.
void CheckHolds(size_t arraySize, int16_t length, const char* what)
{
    if (length > 0 && arraySize < static_cast<size_t>(length))
        throw std::out_of_range(std::string(what) + ": the array holds fewer bytes than the length");
}

// The chunked walk of SetVar, GetVar and SetApiParam: chunks of at most chunkSize
// from offset 0; the first non-zero result ends it.
template <typename SendChunk> ResultCode WalkChunks(int16_t length, int16_t chunkSize, SendChunk&& sendChunk)
{
    for (int32_t offset = 0; offset < length; offset += chunkSize) {
        const ResultCode code = sendChunk(offset, std::min<int32_t>(length - offset, chunkSize));
        if (code != result::Success)
            return code;  // what earlier chunks did stays; later ones are not sent
    }
    return result::Success;
}

}  // namespace

ResultCode Lumo::RunFuntion(const std::string& FunctionName, const std::string& InPath)
{
    const std::string ansiName = platform::ansi::ToAnsi(FunctionName);
    if (ansiName.size() + 1 > kMaxFunctionName + 1)
        return result::FunctionNameTooLong;  // the name and its zero pass 25 bytes: nothing sent
    return UnderKeySemaphore([&] { return RunFuntionRaw(InPath, ansiName); });
}

ResultCode Lumo::SetVar(const std::vector<uint8_t>& Buf, int16_t MemBeginPos, int16_t BufLen, const std::string& InPath)
{
    CheckHolds(Buf.size(), BufLen, "SetVar");
    if (BufLen <= 0)
        return result::Success;  // no key contacted
    return UnderKeySemaphore([&] {
        return WalkChunks(BufLen, kVarChunkSize, [&](int32_t offset, int32_t m) {
            return SetVarChunk(
                InPath, MemBeginPos + offset,
                std::span<const uint8_t>(Buf).subspan(static_cast<size_t>(offset), static_cast<size_t>(m)));
        });
    });
}

ResultCode Lumo::GetVar(std::vector<uint8_t>& OutBuf, int16_t MemBeginPos, int16_t OutBufLen, const std::string& InPath)
{
    CheckHolds(OutBuf.size(), OutBufLen, "GetVar");
    if (OutBufLen <= 0)
        return result::Success;  // no key contacted
    return UnderKeySemaphore([&] {
        return WalkChunks(OutBufLen, kVarChunkSize, [&](int32_t offset, int32_t m) {
            // The chunk's range is written also when it failed: zeros when no answer arrived.
            return GetVarChunk(InPath, MemBeginPos + offset,
                               std::span<uint8_t>(OutBuf).subspan(static_cast<size_t>(offset), static_cast<size_t>(m)));
        });
    });
}

ResultCode Lumo::SetApiParam(const std::vector<uint8_t>& Buf, int16_t Inlen, const std::string& InPath)
{
    CheckHolds(Buf.size(), Inlen, "SetApiParam");
    if (Inlen <= 0)
        return result::Success;  // no key contacted
    return UnderKeySemaphore([&] {
        return WalkChunks(Inlen, kApiParamChunkSize, [&](int32_t offset, int32_t m) {
            return SetApiParamChunk(
                InPath, std::span<const uint8_t>(Buf).subspan(static_cast<size_t>(offset), static_cast<size_t>(m)));
        });
    });
}

ResultCode Lumo::GetApiParam(std::vector<uint8_t>& OutBuf, const std::string& InPath)
{
    return UnderKeySemaphore([&] {
        for (size_t p = 0;; ++p) {
            ProgramBuffer answer{};
            const ResultCode code = GetApiParamPiece(InPath, answer);
            const uint8_t len = answer[2];
            const size_t count = static_cast<size_t>(ApiParamPieceCount(len));
            const size_t at = kApiParamChunkSize * p;
            // A piece that arrived well belongs to the block, which OutBuf must hold.
            if (code == result::Success && at + count > OutBuf.size())
                throw std::out_of_range("GetApiParam: the parameter block is larger than OutBuf");
            // A failed piece is copied too, but only as far as OutBuf reaches: its
            // failure is the result, not a block too large.
            const size_t fits = at < OutBuf.size() ? std::min(count, OutBuf.size() - at) : 0;
            std::copy_n(answer.begin() + 3, fits,
                        OutBuf.begin() + static_cast<std::ptrdiff_t>(std::min(at, OutBuf.size())));
            if (code != result::Success || len != 0)
                return code;
        }
    });
}

}  // namespace keylib
