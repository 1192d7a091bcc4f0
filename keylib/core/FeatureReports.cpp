#include "core/FeatureReports.h"

#include <platform/HidOwners.h>
#include <platform/SecureZero.h>
#include <platform/debug.h>
#include <platform/device.h>
#include <platform/hid.h>
#include <protocol/LumoProtocol.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace keylib {
namespace {

static_assert(kReportBufferSize == protocol::kReportBufferSize);

// The preparsed data of one report, freed on every path.
class PreparsedData : public platform::PreparsedDataOwner<HidD_GetPreparsedData, HidD_FreePreparsedData> {
public:
    using PreparsedDataOwner::PreparsedDataOwner;

    bool present() const { return valid(); }
};

using ReportBuffer = std::array<uint8_t, kReportBufferSize>;

// The preparsed data and feature report length of one report, held until the report is done.
class ReportCapabilities {
public:
    explicit ReportCapabilities(HANDLE device) : device_(device), preparsed_(device)
    {
        HIDP_CAPS caps{};
        if (!preparsed_.present() || HidP_GetCaps(preparsed_.get(), &caps) != HIDP_STATUS_SUCCESS)
            return;
        length_ = caps.FeatureReportByteLength;
        known_ = true;
    }

    bool known() const { return known_; }
    uint16_t length() const { return length_; }

    // Known and within the report buffer; a longer report is refused.
    bool usable() const
    {
        if (known_ && length_ > kReportBufferSize) {
            platform::DebugFeatureReportTooLong(device_, length_, kReportBufferSize);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        }
        return known_ && length_ <= kReportBufferSize;
    }

private:
    HANDLE device_;
    PreparsedData preparsed_;
    uint16_t length_ = 0;
    bool known_ = false;
};

}  // namespace

bool ReadFeatureReportLength(HANDLE device, uint16_t& length)
{
    const ReportCapabilities caps(device);
    if (!caps.known())
        return false;
    length = caps.length();
    return true;
}

bool SendFeatureReport(HANDLE device, std::span<const uint8_t> request, int16_t n)
{
    if (n > 0 && request.size() < static_cast<size_t>(n) + 1)
        throw std::out_of_range("SendFeatureReport: request shorter than its length");
    const ReportCapabilities caps(device);
    if (!caps.usable())
        return false;
    // A request that does not fit the report would go out cut: it is refused, nothing is sent.
    const size_t count = static_cast<size_t>(std::max<int>(n, 0));
    if (count + 1 > caps.length()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    ReportBuffer buffer{};
    const platform::WipedOnExit wipeReport(buffer);  // the report's copy of what the command carries
    buffer[0] = protocol::kRequestReportId;
    std::copy_n(request.begin() + 1, count, buffer.begin() + 1);
    return HidD_SetFeature(device, buffer.data(), caps.length()) != 0;
}

bool ReceiveFeatureReport(HANDLE device, std::span<uint8_t> answer, int16_t k)
{
    if (k > 0 && answer.size() < static_cast<size_t>(k))
        throw std::out_of_range("ReceiveFeatureReport: answer shorter than its length");
    const ReportCapabilities caps(device);
    if (!caps.usable())
        return false;
    ReportBuffer buffer{};
    const platform::WipedOnExit wipeReport(buffer);  // the report's copy of what the command carries
    buffer[0] = protocol::kAnswerReportId;
    if (!HidD_GetFeature(device, buffer.data(), caps.length()))
        return false;
    const size_t count = std::clamp<int>(k, 0, kReportBufferSize);
    std::copy_n(buffer.begin(), count, answer.begin());
    // An answer shorter than the bytes the command reads (the key sent fewer, or its
    // report is shorter) did not arrive: zeros in its place must not read as a status.
    const size_t arrived = std::min<size_t>(platform::FeatureReportBytesReceived(), caps.length());
    if (arrived < count) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

}  // namespace keylib
