// The generic command sender and the identity, reset and function-number commands.
#include "EntryPoints.h"
#include <keyclient/KeyHold.h>

#include <keyclient/Lumo.h>
#include <platform/SecureZero.h>
#include <protocol/LumoProtocol.h>

#include <cstring>

namespace keyclient {

namespace {

namespace cmd = protocol::cmd;

bool ValidData(const void* buffer, int length)
{
    return length >= 0 && length <= kMaxCommandData && (length == 0 || buffer != nullptr);
}

}  // namespace

int Lumo::Command(uint8_t commandByte, const uint8_t* payload, int payloadLength, uint8_t* data, int dataLength,
                  const KeyPathBuffer& keyPath)
{
    CommandBuffer request{};
    CommandBuffer answer{};
    // Either may carry a download key, a verification code or an exported key.
    const platform::WipedOnExit wipeRequest(request);
    const platform::WipedOnExit wipeAnswer(answer);
    request[1] = commandByte;
    if (payloadLength > 0)
        std::memcpy(request + 2, payload, static_cast<size_t>(payloadLength));
    const int result = Transact(request, payloadLength + 1, answer, dataLength + 2, keyPath);
    if (dataLength > 0)
        std::memcpy(data, answer + 2, static_cast<size_t>(dataLength));
    return result;
}

int Lumo::OpenAndExchange(const CommandBuffer& request, int requestLength, CommandBuffer& answer, int answerLength,
                          const KeyPathBuffer& keyPath)
{
    const HANDLE device = OpenDevice(keyPath);
    if (device == INVALID_HANDLE_VALUE || device == nullptr)
        return kNoKey;
    return Exchange(device, request, requestLength, answer, answerLength, keyPath);
}

int Lumo::RawCommand(uint8_t commandByte, int requestLength, CommandBuffer& answer, int answerLength,
                     const KeyPathBuffer& keyPath)
{
    if (!EntryPointsBound())
        return kNoKey;
    const KeyHold hold;
    if (!hold.Held())
        return kNoKey;
    CommandBuffer request{};
    request[1] = commandByte;
    return OpenAndExchange(request, requestLength, answer, answerLength, keyPath);
}

int Lumo::SendCommand(uint8_t commandByte, const uint8_t* payload, int payloadLength, uint8_t* data, int dataLength,
                      const KeyPathBuffer& keyPath)
{
    if (!ValidData(payload, payloadLength) || !ValidData(data, dataLength))
        return kBadArgument;
    if (dataLength > 0)
        std::memset(data, 0, static_cast<size_t>(dataLength));
    if (!EntryPointsBound())
        return kNoKey;
    const KeyHold hold;
    if (!hold.Held())
        return kNoKey;
    return Command(commandByte, payload, payloadLength, data, dataLength, keyPath);
}

int Lumo::SendCommandNoData(uint8_t commandByte, uint8_t* data, int dataLength, const KeyPathBuffer& keyPath)
{
    return SendCommand(commandByte, nullptr, 0, data, dataLength, keyPath);
}

int Lumo::ReSet(const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::ReSet, 2, answer, 1, keyPath);  // the command and one zero byte
    if (code != kOk)
        return code;
    return answer[0] == 0 ? kOk : kResetRefused;
}

int Lumo::GetChipID(ChipIdText& chipId, const KeyPathBuffer& keyPath)
{
    uint8_t chip[16] = {};
    CommandBuffer answer{};
    int result = RawCommand(cmd::GetChipId, 1, answer, 17, keyPath);
    if (result == kOk && answer[0] != protocol::kMarkerOk)
        result = kBadChipMarker;
    if (result == kOk)
        std::memcpy(chip, answer + 1, sizeof chip);
    std::memset(chipId, 0, kChipIdTextSize);
    BytesToHex(chip, sizeof chip, chipId, kChipIdTextSize);
    return result;
}

int Lumo::NT_GetIDVersion(int16_t& Version, const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::GetIdVersion, 1, answer, 1, keyPath);
    if (code == kOk)
        Version = answer[0];
    return code;
}

int Lumo::GetID(int32_t& id_1, int32_t& id_2, const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::GetId, 1, answer, 8, keyPath);
    if (code != kOk)
        return code;
    const auto bigEndian = [&answer](int at) {
        const uint32_t value = static_cast<uint32_t>(answer[at]) << 24 | static_cast<uint32_t>(answer[at + 1]) << 16 |
                               static_cast<uint32_t>(answer[at + 2]) << 8 | static_cast<uint32_t>(answer[at + 3]);
        return static_cast<int32_t>(value);
    };
    id_1 = bigEndian(0);
    id_2 = bigEndian(4);
    return kOk;
}

int Lumo::GetFuncVer(int16_t& Version, const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::GetFuncVer, 1, answer, 2, keyPath);
    if (code != kOk)
        return code;
    Version = answer[1];
    return answer[0] == 0 ? kOk : answer[0] - 256;
}

bool Lumo::FuncVerIs255(const KeyPathBuffer& keyPath)
{
    int16_t version = 0;
    return GetFuncVer(version, keyPath) == kOk && version == 255;
}

int Lumo::GetDownloadCode(CodeText& downloadCode, const KeyPathBuffer& keyPath)
{
    uint8_t code[8] = {};
    const int result = SendCommandNoData(cmd::GetDownloadCode, code, sizeof code, keyPath);
    std::memset(downloadCode, 0, kCodeTextSize);
    BytesToHex(code, sizeof code, downloadCode, kCodeTextSize);
    return result;
}

int Lumo::GetCosInfo(CosInfoBuffer& cosInfo, const KeyPathBuffer& keyPath)
{
    return SendCommandNoData(cmd::GetCosInfo, reinterpret_cast<uint8_t*>(cosInfo), static_cast<int>(kCosInfoSize),
                             keyPath);
}

}  // namespace keyclient
