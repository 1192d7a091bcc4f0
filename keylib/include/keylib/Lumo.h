// The Lumo key's programming interface. The object keeps no key state between
// calls: every method that talks to a key takes the key's path (empty: the first
// key found), opens the key itself under the system-wide semaphore "ex_sim" and
// closes it before it returns, so one object serves any number of keys.
//
// Texts are UTF-8; they cross to and from the key in the ANSI code page (GBK).
// An argument outside the bounds of an array raises std::out_of_range, a 16-bit
// count or index passing 32,767 std::overflow_error; neither leaves the
// semaphore held or a device open.
#pragma once

#include <keylib/ResultCode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace keylib {

class Lumo {
public:
    // The ID version (0x01): answer byte 0.
    ResultCode NT_GetIDVersion(int16_t& Version, const std::string& Path);

    // The two 32-bit IDs (0x02), each big-endian.
    ResultCode GetID(int32_t& id_1, int32_t& id_2, const std::string& Path);

    // The key path of the key with key index start; -92 when there is no such key.
    ResultCode FindPort(int16_t start, std::string& OutPath);

    // Resets the key (0x20); -82 when the key refuses.
    ResultCode ReSet(const std::string& Path);

    // The extended version (0x05): answer byte 0.
    ResultCode NT_GetVersionEx(int16_t& Version, const std::string& Path);

    // Switches the key's HID-only mode (0x55); -82 when the key refuses.
    ResultCode SetHidOnly(bool IsHidOnly, const std::string& Path);

    // Switches the key's user memory to read-only (0x56); -82 when the key refuses.
    ResultCode SetUReadOnly(const std::string& Path);

    // The chip ID (0x53) as 32 upper-case hex digits, written in every case:
    // 32 "0" digits after a failure; -50 when the key's marker is missing.
    ResultCode GetChipID(std::string& outChipID, const std::string& Path);

    // Sets the ID seed (0x07): the first eight bytes of the hex text, zero-padded
    // when it gives fewer; -82 when the key refuses.
    ResultCode SetID(const std::string& seed, const std::string& Path);

    // The production stamp (0x0F) as 16 hex digits.
    ResultCode GetProduceDate(std::string& PDate, const std::string& Path);

    // The readable date, time and serial number of a production stamp text.
    std::string SnToProduceDate(const std::string& InSn) const;

    // Elements pos to pos + size - 1 of Buf set to val.
    void memset(std::vector<uint8_t>& Buf, int16_t pos, uint8_t val, int16_t size) const;

    // The text before the first NUL character; the whole text when it holds none.
    std::string StringFromBuffer(const std::string& Buffer) const;
};

}  // namespace keylib
