// The one exchange of a command: open the key, send request elements 1 to n, read
// k answer bytes, close the key. -92 when the key cannot be opened, -93 when the
// request fails; a failed answer gives the code the command family reports for it
// (the short commands -93 too, the others -94).
#pragma once

#include <keylib/ResultCode.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace keylib {

// Request and answer arrays of the short commands; both start zeroed.
using CommandBuffer = std::array<uint8_t, 26>;

ResultCode ExchangeReports(const std::string& keyPath, std::span<const uint8_t> request, int16_t n,
                           std::span<uint8_t> answer, int16_t k, ResultCode answerFailed);

// The short commands (identity, chip ID, the algorithm's one-report steps) report a
// failed answer as -93, as a failed request.
inline ResultCode ExchangeCommand(const std::string& keyPath, const CommandBuffer& request, int16_t requestLength,
                                  CommandBuffer& answer, int16_t answerLength)
{
    return ExchangeReports(keyPath, request, requestLength, answer, answerLength, result::SendFailed);
}

}  // namespace keylib
