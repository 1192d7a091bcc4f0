// One exchange of a command whose failed answer is told apart from a failed
// request: open the key, send request elements 1 to n, read k answer bytes, close
// the key. -92 when the key cannot be opened, -93 when the request fails, -94
// when the answer fails.
#pragma once

#include <keylib/ResultCode.h>

#include <cstdint>
#include <span>
#include <string>

namespace keylib {

ResultCode ExchangeReports(const std::string& keyPath, std::span<const uint8_t> request, int16_t n,
                           std::span<uint8_t> answer, int16_t k);

}  // namespace keylib
