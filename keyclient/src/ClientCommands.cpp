// What only the dialog programs send: the download code (0x7D), the BIN length
// (0x97), the model text (0xF2) and the key's memory areas, written in pages of
// command 0x9D. 0x94 and 0x99 go through the generic sender.
#include <keyclient/Lumo.h>
#include <protocol/LumoProtocol.h>

#include <cstring>

namespace keyclient {

namespace {

namespace cmd = protocol::cmd;

constexpr size_t kLargestPageOffset = 0xFFFF;

// One page: area number, offset (16-bit little-endian), count, count data bytes, the rest 0.
void FillPage(uint8_t (&page)[kAreaPageSize], int KeyArea, size_t offset, const uint8_t* data, int count)
{
    std::memset(page, 0, sizeof page);
    page[0] = static_cast<uint8_t>(KeyArea);
    page[1] = static_cast<uint8_t>(offset & 0xFF);
    page[2] = static_cast<uint8_t>((offset >> 8) & 0xFF);
    page[3] = static_cast<uint8_t>(count);
    if (count > 0)
        std::memcpy(page + 4, data, static_cast<size_t>(count));
}

}  // namespace

int Lumo::WriteAreaBlock(const uint8_t* data, int KeyArea, int offset, int count, const KeyPathBuffer& keyPath)
{
    if (count < 0 || count > kAreaPageData || (count > 0 && !data))
        return kBadArgument;
    uint8_t page[kAreaPageSize];
    FillPage(page, KeyArea, static_cast<size_t>(static_cast<uint16_t>(offset)), data, count);
    return SendCommand(cmd::WriteArea, page, kAreaPageSize, nullptr, 0, keyPath);
}

int Lumo::WriteArea(int KeyArea, const uint8_t* data, size_t dataSize, const KeyPathBuffer& keyPath)
{
    if (dataSize > 0 && !data)
        return kBadArgument;
    for (size_t offset = 0;; offset += kAreaPageData) {
        if (offset > kLargestPageOffset)
            return kAreaDataExhausted;  // the offset travels in 16 bits
        const bool atDataEnd = offset == dataSize;
        if (!atDataEnd && offset + kAreaPageData > dataSize)
            return kAreaDataExhausted;  // this page would run past the data: not read, not sent
        // At the end of the data an empty page asks whether the area ends there; it reads nothing.
        const int result = WriteAreaBlock(atDataEnd ? nullptr : data + offset, KeyArea, static_cast<int>(offset),
                                          atDataEnd ? 0 : kAreaPageData, keyPath);
        if (result == kAreaEnd)
            return kOk;
        if (result != kOk)
            return result;
        if (atDataEnd)
            return kAreaDataExhausted;  // the key would take more than the data holds
    }
}

int Lumo::GetDownloadCode(CodeText& downloadCode, const KeyPathBuffer& keyPath)
{
    uint8_t code[8] = {};
    const int result = SendCommandNoData(cmd::GetDownloadCode, code, sizeof code, keyPath);
    std::memset(downloadCode, 0, kCodeTextSize);
    BytesToHex(code, sizeof code, downloadCode, kCodeTextSize);
    return result;
}

int Lumo::GetCosInfo(CosInfoBuffer& cosInfo, const KeyPathBuffer& keyPath)
{
    return SendCommandNoData(cmd::GetCosInfo, reinterpret_cast<uint8_t*>(cosInfo), static_cast<int>(kCosInfoSize),
                             keyPath);
}

int Lumo::SetBinLength(uint16_t binLength, const KeyPathBuffer& keyPath)
{
    const uint8_t length[3] = {static_cast<uint8_t>(binLength & 0xFF), static_cast<uint8_t>(binLength >> 8), 0};
    return SendCommand(cmd::SetBinLength, length, sizeof length, nullptr, 0, keyPath);
}

}  // namespace keyclient
