#include "core/CommandExchange.h"

#include "core/DeviceHandle.h"
#include "core/FeatureReports.h"

namespace keylib {

ResultCode ExchangeCommand(const std::string& keyPath, const CommandBuffer& request, int16_t requestLength,
                           CommandBuffer& answer, int16_t answerLength)
{
    DeviceHandle device;
    if (OpenDevice(keyPath, device) != result::Success)
        return result::NoKey;
    if (!SendFeatureReport(device.get(), request, requestLength))
        return result::SendFailed;
    if (!ReceiveFeatureReport(device.get(), answer, answerLength))
        return result::SendFailed;  // the short commands report a failed answer as -93 too
    return result::Success;
}

}  // namespace keylib
