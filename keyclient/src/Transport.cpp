// One request and one answer with an open key: HID feature reports, or SCSI
// pass-through for a drive path; and the generic transaction on top.
#include "DeviceHandle.h"
#include "EntryPoints.h"
#include "ScsiBlock.h"

#include <platform/HidOwners.h>
#include <platform/SecureZero.h>
#include <platform/debug.h>
#include <platform/device.h>

#include <keyclient/Lumo.h>
#include <protocol/LumoProtocol.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace keyclient {

namespace {

constexpr size_t kReportBufferSize = 512;

// A key that keeps answering ERROR_SEM_TIMEOUT is asked again for this long,
// then the receive counts as failed.
constexpr std::chrono::milliseconds kSemTimeoutRetryWindow{3000};
constexpr std::chrono::milliseconds kSemTimeoutRetryPause{10};

// Frees through the bound entry point; freeing must not hide the report's own error.
void FreeKeepingLastError(PHIDP_PREPARSED_DATA data)
{
    const DWORD error = GetLastError();
    HidD_FreePreparsedData(data);
    SetLastError(error);
}

// The device's preparsed data for one report, freed when the report is done.
class PreparsedData : public platform::PreparsedDataOwner<HidD_GetPreparsedData, FreeKeepingLastError> {
public:
    explicit PreparsedData(HANDLE device) : PreparsedDataOwner(device), device_(device) {}

    // The device's feature-report length; false when the capabilities cannot be read
    // or the report would not fit the report buffer.
    bool FeatureReportLength(ULONG& length) const
    {
        if (!valid())
            return false;
        HIDP_CAPS caps{};
        if (HidP_GetCaps(get(), &caps) != HIDP_STATUS_SUCCESS)
            return false;
        if (caps.FeatureReportByteLength > kReportBufferSize) {
            platform::DebugFeatureReportTooLong(device_, caps.FeatureReportByteLength, kReportBufferSize);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        length = caps.FeatureReportByteLength;
        return true;
    }

private:
    HANDLE device_;
};

bool HidBound()
{
    return HidD_GetPreparsedData && HidD_FreePreparsedData && HidP_GetCaps && HidD_SetFeature && HidD_GetFeature;
}

bool ValidRequestLength(int length) { return length >= 0 && length < static_cast<int>(kCommandBufferSize); }

bool ValidAnswerLength(int length) { return length >= 0 && length <= static_cast<int>(kCommandBufferSize); }

// What a feature report in either direction needs first: hid.dll's entry points
// bound, a length in bounds (else ERROR_PROC_NOT_FOUND), and the device's
// feature-report length from its capabilities.
bool FeatureReportLength(HANDLE device, bool lengthInBounds, ULONG& reportLength)
{
    if (!HidBound() || !lengthInBounds) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    const PreparsedData preparsed(device);
    return preparsed.FeatureReportLength(reportLength);
}

bool ScsiPhase(HANDLE device, ScsiPassThroughBlock& block)
{
    DWORD returned = 0;
    const BOOL done = DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &block, sizeof block, &block,
                                      sizeof block, &returned, nullptr);
    return done && block.sptd.ScsiStatus == 0;
}

// Both phases of a SCSI transfer: kOk, kSendFailed when a phase failed (or the write phase
// took fewer bytes than the request), or kReceiveFailed
// when the read phase brought fewer bytes than the command reads (DataTransferLength
// comes back as the bytes transferred): zeros in their place must not read as a status.
int ScsiPhases(HANDLE device, const CommandBuffer& request, int L, CommandBuffer& answer, int answerLength)
{
    if (L < 0 || L > static_cast<int>(kCommandBufferSize) || !ValidAnswerLength(answerLength))
        return kSendFailed;
    if (L > 1) {
        ScsiPassThroughBlock block =
            MakeScsiWriteBlock(static_cast<uint32_t>(L), ScsiDataBuffer(const_cast<uint8_t*>(request)));
        // A write the key took only part of is a failed send.
        if (!ScsiPhase(device, block) || block.sptd.DataTransferLength < static_cast<ULONG>(L))
            return kSendFailed;
    }
    if (answerLength > 0) {
        uint8_t transfer[kCommandBufferSize] = {};
        const platform::WipedOnExit wipeTransfer(transfer);
        ScsiPassThroughBlock block = MakeScsiReadBlock(static_cast<uint32_t>(answerLength), ScsiDataBuffer(transfer));
        if (!ScsiPhase(device, block))
            return kSendFailed;
        if (block.sptd.DataTransferLength < static_cast<ULONG>(answerLength)) {
            SetLastError(ERROR_INVALID_DATA);
            return kReceiveFailed;
        }
        std::memcpy(answer, transfer, static_cast<size_t>(answerLength));
    }
    return kOk;
}

}  // namespace

bool Lumo::SendFeatureReport(HANDLE device, const CommandBuffer& request, int requestLength)
{
    ULONG reportLength = 0;
    if (!FeatureReportLength(device, ValidRequestLength(requestLength), reportLength))
        return false;
    // A request that does not fit the report would go out cut: it is refused, nothing is sent.
    const auto count = static_cast<size_t>(requestLength);
    if (count + 1 > reportLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    uint8_t report[kReportBufferSize] = {};
    const platform::WipedOnExit wipeReport(report);  // the report's copy of what the command carries
    report[0] = protocol::kRequestReportId;
    std::memcpy(report + 1, request + 1, count);
    return HidD_SetFeature(device, report, reportLength) != 0;
}

bool Lumo::ReceiveFeatureReport(HANDLE device, CommandBuffer& answer, int answerLength)
{
    ULONG reportLength = 0;
    if (!FeatureReportLength(device, ValidAnswerLength(answerLength), reportLength))
        return false;
    uint8_t report[kReportBufferSize] = {};
    const platform::WipedOnExit wipeReport(report);  // the report's copy of what the command carries
    report[0] = protocol::kAnswerReportId;
    if (!HidD_GetFeature(device, report, reportLength))
        return false;
    std::memcpy(answer, report, static_cast<size_t>(answerLength));
    // An answer shorter than the bytes the command reads (the key sent fewer, or its
    // report is shorter) did not arrive: zeros in its place must not read as a status.
    const size_t arrived = std::min<size_t>(platform::FeatureReportBytesReceived(), reportLength);
    if (arrived < static_cast<size_t>(answerLength)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

bool Lumo::ScsiTransfer(HANDLE device, const CommandBuffer& request, int L, CommandBuffer& answer, int answerLength)
{
    return ScsiPhases(device, request, L, answer, answerLength) == kOk;
}

int Lumo::Exchange(HANDLE device, const CommandBuffer& request, int requestLength, CommandBuffer& answer,
                   int answerLength, const KeyPathBuffer& keyPath)
{
    const DeviceHandle owned(device);
    if (!owned.IsOpen())
        return kNoKey;
    if (!ValidRequestLength(requestLength) || !ValidAnswerLength(answerLength))
        return kBadArgument;

    if (IsDrivePath(keyPath))
        return ScsiPhases(device, request, requestLength + 1, answer, answerLength);

    // A send that times out may or may not have reached the key, and no answer says
    // which request it answers: the answer is read all the same, but the exchange is
    // a failed send, never that request's success.
    bool sendTimedOut = false;
    if (requestLength > 0 && !SendFeatureReport(device, request, requestLength)) {
        if (GetLastError() != ERROR_SEM_TIMEOUT)
            return kSendFailed;
        sendTimedOut = true;
    }

    if (answerLength > 0) {
        const auto giveUp = std::chrono::steady_clock::now() + kSemTimeoutRetryWindow;
        while (!ReceiveFeatureReport(device, answer, answerLength)) {
            if (GetLastError() != ERROR_SEM_TIMEOUT || std::chrono::steady_clock::now() >= giveUp)
                return kReceiveFailed;
            std::this_thread::sleep_for(kSemTimeoutRetryPause);
        }
    }
    return sendTimedOut ? kSendFailed : kOk;
}

int Lumo::Transact(const CommandBuffer& request, int requestLength, CommandBuffer& answer, int answerLength,
                   const KeyPathBuffer& keyPath)
{
    if (!EntryPointsBound())
        return kNoKey;
    const int code = OpenAndExchange(request, requestLength, answer, answerLength, keyPath);
    if (code != kOk)
        return code;
    return static_cast<int16_t>(static_cast<uint16_t>(answer[0] | (answer[1] << 8)));
}

}  // namespace keyclient
