/*
 * Builds the request arrays of the algorithm commands, runs one exchange for each and turns the
 * answer into a result code. The two transform commands share Transform and the two half-key
 * loaders share KeyHalf; each pair differs only in its command byte. None of these functions takes
 * the semaphore, so callers hold it around them.
 */
#include "src/AlgorithmCommands.h"

#include "core/CommandExchange.h"

#include <protocol/LumoProtocol.h>

#include <algorithm>

namespace keylib {
namespace {

namespace cmd = protocol::cmd;

// Answer byte 8 must equal this for a transform to count as a success.
constexpr uint8_t kTransformMarker = 0x55;

// The 0x09 and 0x0D request array has 31 elements.
using KeyHalfRequest = std::array<uint8_t, 31>;

ResultCode Transform(uint8_t command, std::span<const uint8_t, 8> input, std::span<uint8_t, 8> output,
                     const std::string& KeyPath)
{
    // Both buffers start zeroed, so byte 0 and every byte not set below go out as 0.
    CommandBuffer request{};
    CommandBuffer answer{};
    request[1] = command;
    // The 8 input bytes fill request bytes 2-9.
    std::copy(input.begin(), input.end(), request.begin() + 2);
    const ResultCode exchanged = ExchangeCommand(KeyPath, request, 9, answer, 9);
    if (exchanged != result::Success)
        return exchanged;
    // The output is delivered also when the marker is missing.
    std::copy_n(answer.begin(), output.size(), output.begin());
    // The output was already copied, so a caller gets the key's bytes even when the result is -20.
    return answer[8] == kTransformMarker ? result::Success : result::NoMarker;
}

ResultCode KeyHalf(uint8_t command, std::span<const uint8_t, 8> keyBytes, uint8_t half, const std::string& KeyPath)
{
    // The request is zeroed 31-byte storage, so only bytes 1-10 carry data.
    KeyHalfRequest request{};
    CommandBuffer answer{};
    request[1] = command;
    request[2] = half;
    // Half number at byte 2, the 8 key bytes at bytes 3-10.
    std::copy(keyBytes.begin(), keyBytes.end(), request.begin() + 3);
    // ReceiveFailed is passed in as the code for a failed receive, so these commands report it
    // where the transforms report -93.
    const ResultCode exchanged = ExchangeReports(KeyPath, request, 11, answer, 2, result::ReceiveFailed);
    if (exchanged != result::Success)
        return exchanged;
    // Answer byte 0 is the key's status: 0 accepts and anything else becomes -82.
    return answer[0] == 0 ? result::Success : result::KeyRefused;
}

}  // namespace

ResultCode TransformBlock(std::span<const uint8_t, 8> input, std::span<uint8_t, 8> output, const std::string& KeyPath)
{
    return Transform(cmd::TransformBlock, input, output, KeyPath);
}

ResultCode TransformBlockNew(std::span<const uint8_t, 8> input, std::span<uint8_t, 8> output,
                             const std::string& KeyPath)
{
    return Transform(cmd::TransformBlockNew, input, output, KeyPath);
}

ResultCode SetAlgorithmKeyHalf(std::span<const uint8_t, 8> keyBytes, uint8_t half, const std::string& KeyPath)
{
    return KeyHalf(cmd::SetAlgorithmKeyHalf, keyBytes, half, KeyPath);
}

ResultCode SetAlgorithmKeyHalfNew(std::span<const uint8_t, 8> keyBytes, uint8_t half, const std::string& KeyPath)
{
    return KeyHalf(cmd::SetAlgorithmKeyHalfNew, keyBytes, half, KeyPath);
}

ResultCode SetAlgorithmKeyRaw(const AlgorithmKey8& newKey, const MemoryPassword& password, const std::string& KeyPath)
{
    CommandBuffer request{};
    CommandBuffer answer{};
    request[1] = cmd::SetAlgorithmKeyRaw;
    // Layout: command at byte 1, key length at byte 4, password from byte 5, new key at bytes
    // 13-20.
    request[4] = static_cast<uint8_t>(newKey.size());  // the key length, always 8
    std::copy(password.begin(), password.end(), request.begin() + 5);
    std::copy(newKey.begin(), newKey.end(), request.begin() + 13);
    const ResultCode exchanged = ExchangeCommand(KeyPath, request, 21, answer, 2);
    if (exchanged != result::Success)
        return exchanged;
    return answer[0] == 0 ? result::Success : result::KeyRefused;
}

}  // namespace keylib
