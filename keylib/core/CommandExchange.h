// The one exchange of a short command: open the key, send the request, read the
// answer, close the key. The codes are those of the short commands: -92 when the
// key cannot be opened, -93 when the request or the answer fails.
#pragma once

#include <keylib/ResultCode.h>

#include <array>
#include <cstdint>
#include <string>

namespace keylib {

// Request and answer arrays of the short commands; both start zeroed.
using CommandBuffer = std::array<uint8_t, 26>;

ResultCode ExchangeCommand(const std::string& keyPath, const CommandBuffer& request, int16_t requestLength,
                           CommandBuffer& answer, int16_t answerLength);

}  // namespace keylib
