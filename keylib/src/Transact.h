// The generic transaction of the commands from 0x80 upward, and the block-size probe.
#pragma once

#include <platform/kernel.h>

#include <keylib/ResultCode.h>

#include <cstdint>
#include <span>
#include <string>

namespace keylib {

// Receive attempts that time out (ERROR_SEM_TIMEOUT) are repeated, at most this
// many times and for at most this long; then the transaction fails with -94.
inline constexpr int kMaxTimedOutReceives = 64;
inline constexpr int kTimedOutReceiveBudgetMs = 3000;

// Opens the key, sends request elements 1 to n (when n > 0), reads k answer bytes
// (when k > 0) and closes the key. Gives -92, -93, -94 or the key status (answer
// bytes 0-1, signed little-endian), also when a receive timed out before the answer
// came. A send that timed out is -93 after its answer is read: the request may never
// have arrived. The answer keeps what the key sent whatever the result.
ResultCode Transact(std::span<const uint8_t> request, int16_t n, std::span<uint8_t> answer, int16_t k,
                    const std::string& keyPath);

// The same transaction, telling a failed exchange apart from the key's status:
// answered is false when the result is the transaction's own -92, -93 or -94,
// true when the exchange went through and the result is the key status (which
// may itself read -92, as answer bytes A4 FF do).
ResultCode Transact(std::span<const uint8_t> request, int16_t n, std::span<uint8_t> answer, int16_t k,
                    const std::string& keyPath, bool& answered);

// The block size of an open key: FeatureReportByteLength - 5. 0, or -93 (size unchanged).
ResultCode GetPayloadSize(HANDLE device, int16_t& blockSize);

// Opens the key, probes its block size and closes it. 0, -92 or -93.
ResultCode QueryPayloadSize(const std::string& keyPath, int16_t& blockSize);

}  // namespace keylib
