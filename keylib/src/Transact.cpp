#include "src/Transact.h"

#include "core/DeviceHandle.h"
#include "core/FeatureReports.h"

#include <chrono>

namespace keylib {
namespace {

ResultCode KeyStatusOf(std::span<const uint8_t> answer)
{
    const uint8_t low = answer.size() > 0 ? answer[0] : 0;
    const uint8_t high = answer.size() > 1 ? answer[1] : 0;
    return static_cast<ResultCode>(static_cast<uint16_t>(low | (high << 8)));
}

// Reads the answer, repeating reads that time out within the bounds above.
bool ReceiveAnswer(HANDLE device, std::span<uint8_t> answer, int16_t k)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimedOutReceiveBudgetMs);
    for (int attempt = 1;; ++attempt) {
        if (ReceiveFeatureReport(device, answer, k))
            return true;
        if (GetLastError() != ERROR_SEM_TIMEOUT)
            return false;
        if (attempt >= kMaxTimedOutReceives || std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

}  // namespace

ResultCode Transact(std::span<const uint8_t> request, int16_t n, std::span<uint8_t> answer, int16_t k,
                    const std::string& keyPath)
{
    bool answered = false;
    return Transact(request, n, answer, k, keyPath, answered);
}

ResultCode Transact(std::span<const uint8_t> request, int16_t n, std::span<uint8_t> answer, int16_t k,
                    const std::string& keyPath, bool& answered)
{
    answered = false;
    DeviceHandle device;
    if (OpenDevice(keyPath, device) != result::Success)
        return result::NoKey;
    // A send that times out may or may not have reached the key, and no answer says
    // which request it answers: the answer is read all the same, but the transaction
    // is a failed send, never that request's success.
    bool sendTimedOut = false;
    if (n > 0 && !SendFeatureReport(device.get(), request, n)) {
        if (GetLastError() != ERROR_SEM_TIMEOUT)
            return result::SendFailed;
        sendTimedOut = true;
    }
    if (k > 0 && !ReceiveAnswer(device.get(), answer, k))
        return result::ReceiveFailed;
    device.reset();
    if (sendTimedOut)
        return result::SendFailed;
    answered = true;
    return KeyStatusOf(answer);
}

ResultCode GetPayloadSize(HANDLE device, int16_t& blockSize)
{
    uint16_t reportLength = 0;
    if (!ReadFeatureReportLength(device, reportLength))
        return result::SendFailed;
    blockSize = static_cast<int16_t>(reportLength - 5);
    return result::Success;
}

ResultCode QueryPayloadSize(const std::string& keyPath, int16_t& blockSize)
{
    DeviceHandle device;
    if (OpenDevice(keyPath, device) != result::Success)
        return result::NoKey;
    return GetPayloadSize(device.get(), blockSize);
}

}  // namespace keylib
