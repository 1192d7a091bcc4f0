/*
 * Builds and runs the one-report identity and mode commands against a key path. Each function
 * fills a zeroed CommandBuffer with the command at byte 1 and any data after it, then runs one
 * ExchangeCommand. The request length counts bytes from byte 1 on: SetIdRaw's 9 is the command
 * plus its 8 seed bytes. Readers copy answer bytes into the caller's outputs only when the
 * exchange succeeded. Writers pass the answer's first byte through WriteCommand, which turns it
 * into Success or KeyRefused. No function here takes the semaphore; the public methods wrap them.
 */
#include "src/IdentityCommands.h"

#include "core/CommandExchange.h"

#include <protocol/LumoProtocol.h>

#include <algorithm>

namespace keylib {
namespace {

namespace cmd = protocol::cmd;

// Writing commands succeed on a status byte of 0x00.
ResultCode WriteCommand(const std::string& Path, const CommandBuffer& request, int16_t requestLength,
                        int16_t answerLength)
{
    // When the exchange itself fails, its code is returned as it is and the status byte is never
    // looked at.
    CommandBuffer answer{};
    const ResultCode exchanged = ExchangeCommand(Path, request, requestLength, answer, answerLength);
    if (exchanged != result::Success)
        return exchanged;
    // The only status checked is byte 0; any non-zero value, for example 0x01, becomes KeyRefused.
    return answer[0] == 0x00 ? result::Success : result::KeyRefused;
}

// Reading commands of one version byte accept any answer.
ResultCode ReadVersionByte(const std::string& Path, uint8_t command, int16_t& Version)
{
    CommandBuffer request{};
    CommandBuffer answer{};
    // Byte 0 stays zero. The request length of 1 covers only the command byte, and the 1-byte
    // answer becomes Version.
    request[1] = command;
    const ResultCode exchanged = ExchangeCommand(Path, request, 1, answer, 1);
    if (exchanged == result::Success)
        Version = answer[0];
    return exchanged;
}

}  // namespace

int32_t BigEndianId(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    // The first byte is the most significant. For example, 0x80 0x00 0x00 0x01 gives the pattern
    // 0x80000001, which the cast turns into -2147483647.
    const uint32_t pattern = (uint32_t{b0} << 24) | (uint32_t{b1} << 16) | (uint32_t{b2} << 8) | uint32_t{b3};
    return static_cast<int32_t>(pattern);
}

ResultCode ReadIdVersion(const std::string& Path, int16_t& Version)
{
    return ReadVersionByte(Path, cmd::GetIdVersion, Version);
}

ResultCode ReadIds(const std::string& Path, int32_t& id_1, int32_t& id_2)
{
    CommandBuffer request{};
    CommandBuffer answer{};
    request[1] = cmd::GetId;
    // The 8 answer bytes split in two: bytes 0-3 become id_1 and bytes 4-7 become id_2, each
    // big-endian.
    const ResultCode exchanged = ExchangeCommand(Path, request, 1, answer, 8);
    if (exchanged == result::Success) {
        id_1 = BigEndianId(answer[0], answer[1], answer[2], answer[3]);
        id_2 = BigEndianId(answer[4], answer[5], answer[6], answer[7]);
    }
    return exchanged;
}

ResultCode ReadVersionEx(const std::string& Path, int16_t& Version)
{
    return ReadVersionByte(Path, cmd::GetVersionEx, Version);
}

ResultCode SetIdRaw(const std::string& Path, const IdSeed& seed)
{
    CommandBuffer request{};
    request[1] = cmd::SetId;
    std::copy(seed.begin(), seed.end(), request.begin() + 2);
    // Both the request and answer lengths are 9, which is the command byte plus the 8 seed bytes
    // at 2-9.
    return WriteCommand(Path, request, 9, 9);
}

ResultCode ReadProduceDate(const std::string& Path, ProductionStamp& stamp)
{
    CommandBuffer request{};
    CommandBuffer answer{};
    request[1] = cmd::GetProduceDate;
    const ResultCode exchanged = ExchangeCommand(Path, request, 1, answer, 8);
    if (exchanged == result::Success)
        std::copy_n(answer.begin(), stamp.size(), stamp.begin());
    return exchanged;
}

ResultCode ResetKey(const std::string& Path)
{
    CommandBuffer request{};
    request[1] = cmd::ReSet;
    request[2] = 0x00;
    // The length of 2 covers the command and byte 2. Only answer byte 0 decides the result.
    return WriteCommand(Path, request, 2, 2);
}

ResultCode SetHidOnlyRaw(const std::string& Path, bool IsHidOnly)
{
    CommandBuffer request{};
    request[1] = cmd::SetHidOnly;
    // true sends 0x00 and false sends 0xFF.
    request[2] = IsHidOnly ? 0x00 : 0xFF;
    request[3] = 0x00;
    return WriteCommand(Path, request, 3, 1);
}

ResultCode SetUReadOnlyRaw(const std::string& Path)
{
    CommandBuffer request{};
    request[1] = cmd::SetUReadOnly;
    // The request length is 3 even though bytes 2 and 3 stay zero; only one answer byte is
    // requested.
    return WriteCommand(Path, request, 3, 1);
}

}  // namespace keylib
