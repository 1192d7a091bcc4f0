// The user memory with its two passwords: single bytes, byte ranges, texts and the
// password setters. Range and text transfers run the block-size probe outside any
// hold, move their pieces under one hold of "ex_sim" and, when a piece fails,
// release it and do the whole request again byte by byte through QRead or QWrite,
// each byte under a hold of its own.
#include <keylib/Lumo.h>

#include "core/KeySemaphore.h"
#include "src/ByteBlocks.h"
#include "src/MemoryCommands.h"
#include "src/MemoryPassword.h"
#include "src/MemoryPieces.h"

#include <platform/ansi.h>

#include <stdexcept>
#include <utility>

namespace keylib {
namespace {

constexpr int16_t kReadPasswordAddress = 496;
constexpr int16_t kWritePasswordAddress = 504;

// An array that cannot hold nlen elements from index 0 is the caller's error.
void RequireElements(size_t size, int64_t nlen)
{
    if (nlen > 0 && static_cast<uint64_t>(nlen) > size)
        throw std::out_of_range("byte array shorter than nlen");
}

std::span<uint8_t> Bytes(std::string& text) { return {reinterpret_cast<uint8_t*>(text.data()), text.size()}; }

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The text's ANSI bytes up to its first NUL; no NUL is written.
std::string AnsiBytes(const std::string& text) { return platform::ansi::ToAnsi(TextBeforeNul(text)); }

// The text of nlen bytes read back: decoded from ANSI and cut before the first NUL.
std::string TextOf(const std::string& ansi) { return TextBeforeNul(platform::ansi::FromAnsi(ansi)); }

ResultCode ReadBytesByteWise(Lumo& lumo, std::span<uint8_t> data, int32_t address, int32_t count,
                             const std::string& HKey, const std::string& LKey, const std::string& Path)
{
    for (int32_t i = 0; i < count; ++i) {
        const ResultCode code =
            lumo.QRead(data[static_cast<size_t>(i)], static_cast<int16_t>(address + i), HKey, LKey, Path);
        if (code != result::Success)
            return code;
    }
    return result::Success;
}

ResultCode WriteBytesByteWise(Lumo& lumo, std::span<const uint8_t> data, int32_t address, int32_t count,
                              const std::string& HKey, const std::string& LKey, const std::string& Path)
{
    for (int32_t i = 0; i < count; ++i) {
        const ResultCode code =
            lumo.QWrite(data[static_cast<size_t>(i)], static_cast<int16_t>(address + i), HKey, LKey, Path);
        if (code != result::Success)
            return code;
    }
    return result::Success;
}

ResultCode ReadStringByteWise(Lumo& lumo, std::string& OutString, int32_t address, int32_t nlen,
                              const std::string& HKey, const std::string& LKey, const std::string& Path)
{
    std::string buffer(static_cast<size_t>(nlen), '\0');
    const ResultCode code = ReadBytesByteWise(lumo, Bytes(buffer), address, nlen, HKey, LKey, Path);
    if (code == result::Success)
        OutString = TextOf(buffer);  // assigned only when the whole text was read
    return code;
}

ResultCode WriteStringByteWise(Lumo& lumo, const std::string& InString, int32_t address, const std::string& HKey,
                               const std::string& LKey, const std::string& Path)
{
    const std::string ansi = AnsiBytes(InString);
    return WriteBytesByteWise(lumo, Bytes(ansi), address, static_cast<int32_t>(ansi.size()), HKey, LKey, Path);
}

// The setters: one block write of the new password under the current write password.
ResultCode SetPassword(int16_t address, const std::string& W_HKey, const std::string& W_LKey,
                       const std::string& new_HKey, const std::string& new_LKey, const std::string& Path)
{
    const MemoryPassword authorisation = PasswordToBytes(W_HKey, W_LKey);
    const MemoryPassword password = PasswordToBytes(new_HKey, new_LKey);
    return UnderKeySemaphore(
        [&] { return WriteBlock(password, address, static_cast<int16_t>(password.size()), authorisation, Path, 0); });
}

// The pieces under one hold of "ex_sim"; when one fails, the hold is released and
// the byte-wise pass, whose bytes take it one by one, gives the result.
template <typename Pieces, typename ByteWise> ResultCode PiecesElseByteWise(Pieces&& pieces, ByteWise&& byteWise)
{
    if (UnderKeySemaphore(std::forward<Pieces>(pieces)) == result::Success)
        return result::Success;
    return std::forward<ByteWise>(byteWise)();
}

// The steps before a range transfer: the array test, the range test (-81), then
// the probe (-92, -93), which gives the read piece.
ResultCode PrepareRange(size_t elements, int16_t address, int16_t nlen, const std::string& Path, int16_t& readPiece)
{
    RequireElements(elements, nlen);
    if (address < 0 || int32_t{address} + nlen - 1 > kLastUserAddress)
        return result::AddressOutside;
    return ProbeReadPiece(Path, readPiece);
}

}  // namespace

ResultCode Lumo::QWriteEx(const std::vector<uint8_t>& InData, int16_t address, int16_t nlen, const std::string& HKey,
                          const std::string& LKey, const std::string& Path)
{
    int16_t readPiece = 0;
    if (const ResultCode prepared = PrepareRange(InData.size(), address, nlen, Path, readPiece);
        prepared != result::Success)
        return prepared;
    const MemoryPassword password = PasswordToBytes(HKey, LKey);
    // A failed piece writes the whole range again from its first address, earlier pieces included.
    return PiecesElseByteWise(
        [&] { return WritePieces(InData, address, nlen, WritePieceLength(readPiece), password, Path); },
        [&] { return WriteBytesByteWise(*this, InData, address, nlen, HKey, LKey, Path); });
}

ResultCode Lumo::QReadEx(std::vector<uint8_t>& OutData, int16_t address, int16_t nlen, const std::string& HKey,
                         const std::string& LKey, const std::string& Path)
{
    int16_t readPiece = 0;
    if (const ResultCode prepared = PrepareRange(OutData.size(), address, nlen, Path, readPiece);
        prepared != result::Success)
        return prepared;
    const MemoryPassword password = PasswordToBytes(HKey, LKey);
    return PiecesElseByteWise([&] { return ReadPieces(OutData, address, nlen, readPiece, password, Path); },
                              [&] { return ReadBytesByteWise(*this, OutData, address, nlen, HKey, LKey, Path); });
}

ResultCode Lumo::QRead(uint8_t& InData, int16_t address, const std::string& HKey, const std::string& LKey,
                       const std::string& Path)
{
    if (address < 0 || address > kLastUserAddress)
        return result::AddressOutside;
    const MemoryPassword password = PasswordToBytes(HKey, LKey);
    return UnderKeySemaphore([&] { return ReadByte(InData, address, password, Path); });
}

ResultCode Lumo::QWrite(uint8_t InData, int16_t address, const std::string& HKey, const std::string& LKey,
                        const std::string& Path)
{
    if (address < 0 || address > kLastUserAddress)
        return result::AddressOutside;
    const MemoryPassword password = PasswordToBytes(HKey, LKey);
    return UnderKeySemaphore([&] { return WriteByte(InData, address, password, Path); });
}

ResultCode Lumo::SetReadPassword(const std::string& W_HKey, const std::string& W_LKey, const std::string& new_HKey,
                                 const std::string& new_LKey, const std::string& Path)
{
    return SetPassword(kReadPasswordAddress, W_HKey, W_LKey, new_HKey, new_LKey, Path);
}

ResultCode Lumo::SetWritePassword(const std::string& W_HKey, const std::string& W_LKey, const std::string& new_HKey,
                                  const std::string& new_LKey, const std::string& Path)
{
    return SetPassword(kWritePasswordAddress, W_HKey, W_LKey, new_HKey, new_LKey, Path);
}

ResultCode Lumo::QWriteString(const std::string& InString, int32_t address, const std::string& HKey,
                              const std::string& LKey, const std::string& Path)
{
    if (address < 0)
        return result::AddressOutside;
    int16_t readPiece = 0;
    if (const ResultCode probed = ProbeReadPiece(Path, readPiece); probed != result::Success)
        return probed;
    const MemoryPassword password = PasswordToBytes(HKey, LKey);
    const std::string ansi = AnsiBytes(InString);
    if (int64_t{address} + static_cast<int64_t>(ansi.size()) > kLastUserAddress)
        return result::TextReachesEnd;
    const auto length = static_cast<int32_t>(ansi.size());
    return PiecesElseByteWise(
        [&] { return WritePieces(Bytes(ansi), address, length, WritePieceLength(readPiece), password, Path); },
        [&] { return WriteStringByteWise(*this, InString, address, HKey, LKey, Path); });
}

ResultCode Lumo::QReadString(std::string& OutString, int32_t address, int32_t nlen, const std::string& HKey,
                             const std::string& LKey, const std::string& Path)
{
    if (nlen < 0)
        throw std::out_of_range("QReadString: negative nlen");
    const MemoryPassword password = PasswordToBytes(HKey, LKey);
    if (address < 0)
        return result::AddressOutside;
    int16_t readPiece = 0;
    if (const ResultCode probed = ProbeReadPiece(Path, readPiece); probed != result::Success)
        return probed;
    // The text's last byte lies at 494 at most, one address lower than for QReadEx.
    if (int64_t{address} + nlen > kLastUserAddress)
        return result::TextReachesEnd;
    std::string buffer(static_cast<size_t>(nlen), '\0');
    return PiecesElseByteWise(
        [&] {
            const ResultCode code = ReadPieces(Bytes(buffer), address, nlen, readPiece, password, Path);
            if (code == result::Success)
                OutString = TextOf(buffer);
            return code;
        },
        [&] { return ReadStringByteWise(*this, OutString, address, nlen, HKey, LKey, Path); });
}

}  // namespace keylib
