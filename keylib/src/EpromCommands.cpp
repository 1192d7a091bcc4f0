/*
 * Builds the report requests of the large EEPROM's chunk write, chunk read and password setting,
 * and runs each as one Transact. The two chunk requests share a header: command at byte 1, address
 * at bytes 2-3, m at byte 4, HKey at bytes 5-12 and LKey at bytes 14-21, with data from byte 23.
 * The chunk functions take no semaphore themselves; SetEpromPassword pads its texts first and then
 * holds "ex_sim" for its single transaction.
 */
#include "src/EpromCommands.h"

#include "core/FeatureReports.h"
#include "core/KeySemaphore.h"
#include "src/Transact.h"

#include <platform/ansi.h>
#include <protocol/LumoProtocol.h>

#include <algorithm>
#include <array>

namespace keylib {
namespace {

namespace cmd = protocol::cmd;

constexpr size_t kTextField = 8;
constexpr int16_t kChunkHeaderLength = 22;  // n of a chunk before its data: command, address, m, two fields
constexpr int16_t kPasswordRequestLength = 38;
constexpr int16_t kStatusLength = 2;

using Report = std::array<uint8_t, kReportBufferSize>;

// The first 8 bytes of a padded text at request[at]; request[at + 8] stays 0. A
// longer text is cut at its eighth byte, even inside a two-byte character.
size_t PutTextField(Report& request, size_t at, const std::string& padded)
{
    // A field shorter than 8 bytes leaves its remaining bytes at the request's 0; the return skips
    // one further byte, which stays 0 as a separator.
    std::copy_n(padded.begin(), std::min(padded.size(), kTextField), request.begin() + static_cast<std::ptrdiff_t>(at));
    return at + kTextField + 1;
}

// Bytes 2-22 of 0x8D and 0x8E: the address (little-endian), m and the two fields.
void PutChunkHeader(Report& request, uint8_t command, uint16_t address, size_t m, const std::string& HKey,
                    const std::string& LKey)
{
    request[1] = command;
    // Little-endian: address 0x1234 puts 0x34 in byte 2 and 0x12 in byte 3.
    request[2] = static_cast<uint8_t>(address & 0xFF);
    request[3] = static_cast<uint8_t>(address >> 8);
    // m is at most 232, so it fits in the byte.
    request[4] = static_cast<uint8_t>(m);
    // HKey goes to bytes 5-12 and returns 14, so LKey lands at bytes 14-21.
    PutTextField(request, PutTextField(request, 5, HKey), LKey);
}

}  // namespace

std::string PadText8(const std::string& text)
{
    std::string padded = platform::ansi::ToAnsi(text);
    // "123" becomes "00000123"; a text of 8 or more bytes is left unchanged and the field later
    // takes its first 8.
    while (padded.size() <= kTextField - 1)
        padded.insert(padded.begin(), '0');
    return padded;
}

ResultCode WriteEpromChunk(uint16_t address, std::span<const uint8_t> data, const std::string& HKey,
                           const std::string& LKey, const std::string& InPath)
{
    // At most 232 bytes go in one request; any bytes beyond that are not sent by this call.
    const size_t m = std::min(data.size(), static_cast<size_t>(kEpromChunkLength));
    Report request{};
    Report answer{};
    PutChunkHeader(request, cmd::WriteEprom, address, m, HKey, LKey);
    std::copy_n(data.begin(), m, request.begin() + kChunkHeaderLength + 1);
    // The request length counts the 22 header bytes plus m data bytes; only the 2 status bytes
    // come back.
    return Transact(request, static_cast<int16_t>(kChunkHeaderLength + m), answer, kStatusLength, InPath);
}

ResultCode ReadEpromChunk(uint16_t address, std::span<uint8_t> data, const std::string& HKey, const std::string& LKey,
                          const std::string& InPath)
{
    const size_t m = std::min(data.size(), static_cast<size_t>(kEpromChunkLength));
    Report request{};
    Report answer{};
    PutChunkHeader(request, cmd::ReadEprom, address, m, HKey, LKey);
    // The read request carries no data; the answer brings the 2 status bytes followed by m data
    // bytes.
    const ResultCode code =
        Transact(request, kChunkHeaderLength, answer, static_cast<int16_t>(kStatusLength + m), InPath);
    // A failed chunk's answer bytes are copied as well (zeros when none arrived).
    std::copy_n(answer.begin() + kStatusLength, m, data.begin());
    return code;
}

ResultCode SetEpromPasswordRaw(bool writePassword, const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                               const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath)
{
    Report request{};
    Report answer{};
    request[1] = cmd::SetEpromPassword;
    request[2] = writePassword ? 1 : 0;
    size_t at = 3;
    // The four fields land at bytes 3, 12, 21 and 30, each followed by a zero byte.
    for (const std::string* text : {&OldWriteHKey, &OldWriteLKey, &NewHKey, &NewLKey})
        at = PutTextField(request, at, *text);
    return Transact(request, kPasswordRequestLength, answer, kStatusLength, InPath);
}

ResultCode SetEpromPassword(bool writePassword, const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                            const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath)
{
    // The padding runs before the semaphore is taken, so ANSI conversion is not done while holding
    // it.
    const std::string oldHigh = PadText8(OldWriteHKey);
    const std::string oldLow = PadText8(OldWriteLKey);
    const std::string newHigh = PadText8(NewHKey);
    const std::string newLow = PadText8(NewLKey);
    return UnderKeySemaphore(
        [&] { return SetEpromPasswordRaw(writePassword, oldHigh, oldLow, newHigh, newLow, InPath); });
}

}  // namespace keylib
