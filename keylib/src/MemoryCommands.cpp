/*
 * Builds and sends the requests of the four user-memory commands and maps their answer bytes to
 * result codes. Each function fills a zeroed report with the command in byte 1, three parameter
 * bytes in 2-4 and the password in 5-12 (through MemoryRequest), makes one ExchangeReports call
 * and then reads a status byte. The block commands check their arguments first, returning codes or
 * throwing before any exchange. A block write also puts its data after the password.
 */
#include "src/MemoryCommands.h"

#include "core/CommandExchange.h"
#include "core/FeatureReports.h"

#include <protocol/LumoProtocol.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace keylib {
namespace {

namespace cmd = protocol::cmd;

// Request and answer arrays of the memory commands; both start zeroed.
using MemoryReport = std::array<uint8_t, kReportBufferSize>;

// This is the count n of request elements sent (1 to 12) by every command but the block write,
// which adds its data length.
constexpr int16_t kPasswordEnd = 12;  // request bytes 5-12 carry the password
// Block write data follows the password directly, so a block of length bytes occupies request
// positions 13 to 12 + length.
constexpr size_t kBlockData = 13;     // a block write's data from request byte 13 on
constexpr uint8_t kByteReadOk = 0x53;

// Bytes 1-12 of a memory request: command, bytes 2-4, the password.
MemoryReport MemoryRequest(uint8_t command, uint8_t byte2, uint8_t byte3, uint8_t byte4, const MemoryPassword& password)
{
    // Zeroing means any request byte not set below is sent as 0.
    MemoryReport request{};
    request[1] = command;
    request[2] = byte2;
    request[3] = byte3;
    request[4] = byte4;
    // The 8 password bytes land in positions 5-12, which is why kPasswordEnd is 12.
    std::copy(password.begin(), password.end(), request.begin() + 5);
    return request;
}

// The low address byte of the single-byte commands: the address, or address - 256 from 256 on.
uint8_t LowByte(int16_t address) { return static_cast<uint8_t>(address >= 256 ? address - 256 : address); }

// Request byte 2 of the block commands: (address >> 8) * 2.
uint8_t BlockPage(int16_t address) { return static_cast<uint8_t>((address >> 8) * 2); }

// Throws instead of returning a code, because an array too small for start + length is a caller
// error. The sum is taken in 64 bits so it cannot overflow; for example, size 10, start 5 and
// length 6 gives 11 > 10 and throws.
void CheckElements(size_t size, int32_t start, int16_t length)
{
    if (start < 0 || static_cast<int64_t>(start) + length > static_cast<int64_t>(size))
        throw std::out_of_range("memory block outside the array");
}

}  // namespace

ResultCode ReadByte(uint8_t& value, int16_t address, const MemoryPassword& password, const std::string& Path)
{
    const uint8_t low = LowByte(address);
    // Bytes 3 and 4 both carry the low byte. For example, address 300 sends 0xA0, 44, 44, and
    // address 100 sends 0x80, 100, 100.
    const MemoryReport request = MemoryRequest(cmd::ReadMemoryByte, address >= 256 ? 0xA0 : 0x80, low, low, password);
    MemoryReport answer{};
    // Two answer bytes are read: status in byte 0 and the value in byte 1.
    const ResultCode exchanged = ExchangeReports(Path, request, kPasswordEnd, answer, 2, result::ReceiveFailed);
    if (exchanged != result::Success)
        return exchanged;
    value = answer[1];  // kept also when the key refuses
    return answer[0] == kByteReadOk ? result::Success : result::ReadRefused;
}

ResultCode WriteByte(uint8_t value, int16_t address, const MemoryPassword& password, const std::string& Path)
{
    // Byte 4 carries the value to write. For example, value 7 at address 10 sends 0x40, 10, 7, and
    // the same value at address 300 sends 0x60, 44, 7.
    const MemoryReport request =
        MemoryRequest(cmd::WriteMemoryByte, address >= 256 ? 0x60 : 0x40, LowByte(address), value, password);
    MemoryReport answer{};
    const ResultCode exchanged = ExchangeReports(Path, request, kPasswordEnd, answer, 2, result::ReceiveFailed);
    if (exchanged != result::Success)
        return exchanged;
    return answer[1] == 1 ? result::Success : result::KeyRefused;
}

// The address is split as BlockPage plus its low 8 bits; for example, 300 gives byte 2 = 2 and
// byte 3 = 44. The answer holds a status byte followed by length data bytes.
ResultCode ReadBlock(std::span<uint8_t> array, int16_t address, int16_t length, const MemoryPassword& password,
                     const std::string& Path, int32_t start)
{
    if (address < 0 || address > kLastUserAddress)
        return result::AddressOutside;
    if (length > kLargestMemoryBlock)
        return result::LengthTooLarge;
    // The sum is bounded by 495, not 496: a block read never covers byte 495.
    if (address + length > kLastUserAddress)
        return result::BlockReachesEnd;
    // This runs after the code checks but before the exchange, so a short array throws without the
    // key being opened.
    CheckElements(array.size(), start, length);
    const MemoryReport request =
        MemoryRequest(cmd::ReadMemoryBlock, BlockPage(address), static_cast<uint8_t>(address & 0xFF),
                      static_cast<uint8_t>(length), password);
    MemoryReport answer{};
    const ResultCode exchanged =
        ExchangeReports(Path, request, kPasswordEnd, answer, static_cast<int16_t>(length + 1), result::ReceiveFailed);
    if (exchanged != result::Success)
        return exchanged;
    if (answer[0] != 0)
        return result::ReadRefused;
    // The data is copied from answer byte 1 onward into the array at start; earlier and later
    // elements stay unchanged.
    std::copy_n(answer.begin() + 1, length, array.begin() + start);
    return result::Success;
}

ResultCode WriteBlock(std::span<const uint8_t> array, int16_t address, int16_t length, const MemoryPassword& password,
                      const std::string& Path, int32_t start)
{
    // There is no upper address test here, unlike ReadBlock.
    if (length > kLargestMemoryBlock)
        return result::LengthTooLarge;
    if (address < 0)
        return result::AddressOutside;
    CheckElements(array.size(), start, length);
    MemoryReport request = MemoryRequest(cmd::WriteMemoryBlock, BlockPage(address),
                                         static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(length), password);
    // For example, length 8 copies array[start..start+7] into request positions 13-20.
    std::copy_n(array.begin() + start, length, request.begin() + kBlockData);
    MemoryReport answer{};
    const ResultCode exchanged =
        ExchangeReports(Path, request, static_cast<int16_t>(kPasswordEnd + length), answer, 2, result::ReceiveFailed);
    if (exchanged != result::Success)
        return exchanged;
    return answer[0] == 0 ? result::Success : result::KeyRefused;
}

}  // namespace keylib
