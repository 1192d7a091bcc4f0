// One request as feature report 2 and one answer as feature report 1, each
// sized by the device's FeatureReportByteLength, read anew for every report.
#pragma once

#include <platform/kernel.h>

#include <cstdint>
#include <span>

namespace keylib {

// A device whose feature reports are longer than the report buffer is refused.
inline constexpr int kReportBufferSize = 513;

// The device's FeatureReportByteLength; false when preparsed data or caps cannot be read.
bool ReadFeatureReportLength(HANDLE device, uint16_t& length);

// Sends request elements 1 to n after report id 2. request holds at least n + 1 elements.
// A request longer than the report (n + 1 > FeatureReportByteLength) is refused unsent.
bool SendFeatureReport(HANDLE device, std::span<const uint8_t> request, int16_t n);

// Reads report 1 and copies its first k bytes into answer, which holds at least k elements.
// An answer of fewer than k bytes (a short transfer, or a report shorter than k) is a
// failed receive (last error ERROR_INVALID_DATA); the bytes that came are copied all the same.
bool ReceiveFeatureReport(HANDLE device, std::span<uint8_t> answer, int16_t k);

}  // namespace keylib
