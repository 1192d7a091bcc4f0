// The generic command sender under every command of the client.
#include "EntryPoints.h"
#include <keyclient/KeyHold.h>

#include <keyclient/Lumo.h>
#include <platform/SecureZero.h>

#include <cstring>

namespace keyclient {

namespace {

// Both lengths pass only when within 0..kMaxCommandData, and a null buffer is accepted only with
// length 0.
bool ValidData(const void* buffer, int length)
{
    return length >= 0 && length <= kMaxCommandData && (length == 0 || buffer != nullptr);
}

}  // namespace

// The request holds the command byte at [1] and the payload from [2], so its length is the payload
// plus one. The answer is read two bytes longer than the data because Transact takes its first two
// bytes as the little-endian status. Callers must have checked the lengths and taken the KeyHold.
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
    // The data is copied from answer+2 whatever the result, so a caller must look at the result
    // before trusting it.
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

// The request carries only the command byte, and requestLength says how many bytes go out,
// counting a zeroed byte after it (ReSet sends 2). The answer has no status split off, so the
// caller reads it from [0].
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

// The data buffer is zeroed before anything can fail, so every early return leaves zeros there.
// The KeyHold is kept for the whole command.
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

}  // namespace keyclient
