/*
 * Runs one command over HID feature reports: open the key, send the request, read the answer. A
 * failed open gives NoKey and a failed send SendFailed, while a failed read gives the caller's
 * answerFailed.
 */
#include "core/CommandExchange.h"

#include "core/DeviceHandle.h"
#include "core/FeatureReports.h"

namespace keylib {

ResultCode ExchangeReports(const std::string& keyPath, std::span<const uint8_t> request, int16_t n,
                           std::span<uint8_t> answer, int16_t k, ResultCode answerFailed)
{
    DeviceHandle device;
    if (OpenDevice(keyPath, device) != result::Success)
        return result::NoKey;
    if (!SendFeatureReport(device.get(), request, n))
        return result::SendFailed;
    if (!ReceiveFeatureReport(device.get(), answer, k))
        return answerFailed;
    return result::Success;
}

}  // namespace keylib
