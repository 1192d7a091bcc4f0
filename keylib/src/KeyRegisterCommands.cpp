/*
 * Drives the key's register with raw five-byte feature reports instead of a command exchange, and
 * each call opens its own DeviceHandle on the key path. Writes put the command at byte 1 and the
 * register's four bytes, least significant first, at bytes 2-5. Reads send nothing first; they
 * take the first four bytes of the received report and rebuild the value in the same byte order.
 * Values travel as bit patterns through uint32_t, so negative values survive a write and read-back
 * unchanged. Open failures become NoKey and report failures become SendFailed.
 */
#include "src/KeyRegisterCommands.h"

#include "core/CommandExchange.h"
#include "core/DeviceHandle.h"
#include "core/FeatureReports.h"

#include <protocol/LumoProtocol.h>

#include <algorithm>

namespace keylib {
namespace {

namespace cmd = protocol::cmd;

// The four writes differ only in their command byte.
ResultCode WriteRegisterRaw(uint8_t command, const RegisterBytes& bytes, const std::string& KeyPath)
{
    DeviceHandle device;
    // Any open failure is reported as NoKey; the code returned by OpenDevice is dropped.
    if (OpenDevice(KeyPath, device) != result::Success)
        return result::NoKey;
    CommandBuffer request{};
    request[1] = command;
    // The four register bytes go to bytes 2-5, so the report length of 5 covers the command plus
    // them.
    std::copy(bytes.begin(), bytes.end(), request.begin() + 2);
    // No answer is read: success says only that the report went out.
    return SendFeatureReport(device.get(), request, 5) ? result::Success : result::SendFailed;
}

RegisterBytes SplitValue(int32_t value)
{
    const auto pattern = static_cast<uint32_t>(value);
    // -2 is the pattern 0xFFFFFFFE, which splits into 0xFE, 0xFF, 0xFF, 0xFF, lowest byte first.
    return {static_cast<uint8_t>((pattern >> 0) & 0xFF), static_cast<uint8_t>((pattern >> 8) & 0xFF),
            static_cast<uint8_t>((pattern >> 16) & 0xFF), static_cast<uint8_t>((pattern >> 24) & 0xFF)};
}

}  // namespace

ResultCode WriteRegister1Raw(const RegisterBytes& bytes, const std::string& KeyPath)
{
    return WriteRegisterRaw(cmd::WriteRegister1, bytes, KeyPath);
}

ResultCode WriteRegister2Raw(const RegisterBytes& bytes, const std::string& KeyPath)
{
    return WriteRegisterRaw(cmd::WriteRegister2, bytes, KeyPath);
}

ResultCode WriteRegister1NewRaw(const RegisterBytes& bytes, const std::string& KeyPath)
{
    return WriteRegisterRaw(cmd::WriteRegister1New, bytes, KeyPath);
}

ResultCode WriteRegister2NewRaw(const RegisterBytes& bytes, const std::string& KeyPath)
{
    return WriteRegisterRaw(cmd::WriteRegister2New, bytes, KeyPath);
}

ResultCode WriteRegister1(int32_t value, const std::string& KeyPath)
{
    // The value is split lowest byte first before the raw write.
    return WriteRegister1Raw(SplitValue(value), KeyPath);
}

ResultCode WriteRegister2(int32_t value, const std::string& KeyPath)
{
    return WriteRegister2Raw(SplitValue(value), KeyPath);
}

ResultCode WriteRegister1New(int32_t value, const std::string& KeyPath)
{
    return WriteRegister1NewRaw(SplitValue(value), KeyPath);
}

ResultCode WriteRegister2New(int32_t value, const std::string& KeyPath)
{
    return WriteRegister2NewRaw(SplitValue(value), KeyPath);
}

ResultCode ReadRegisterRaw(RegisterBytes& bytes, const std::string& KeyPath)
{
    DeviceHandle device;
    if (OpenDevice(KeyPath, device) != result::Success)
        return result::NoKey;
    CommandBuffer answer{};
    // The register read sends no request: the key's answer report holds the register.
    if (!ReceiveFeatureReport(device.get(), answer, 5))
        return result::SendFailed;  // a failed register read is -93, as the short commands report it
    // The first four answer bytes are copied, and only after a good receive.
    std::copy_n(answer.begin(), bytes.size(), bytes.begin());
    return result::Success;
}

ResultCode ReadRegister(int32_t& value, const std::string& KeyPath)
{
    RegisterBytes bytes{};
    const ResultCode code = ReadRegisterRaw(bytes, KeyPath);
    // bytes starts zeroed and is set only on success, so after a failure the rebuilt pattern, and
    // so value, is 0.
    const uint32_t pattern =
        uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    // Bytes 0xFE 0xFF 0xFF 0xFF become the pattern 0xFFFFFFFE, which is -2.
    value = static_cast<int32_t>(pattern);
    return code;
}

}  // namespace keylib
