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

    // Reads the register (a plain feature read, no request) into in_data; 0 after a failure.
    ResultCode sRead(int32_t& in_data, const std::string& Path);

    // Writes out_data into the register with 0x03.
    ResultCode sWrite(int32_t out_data, const std::string& Path);

    // The key path of the first key from key index start on (at most 256) that,
    // written in_data with 0x03, reads back verf_data; -92 when none does. Every
    // key tried receives the write. The whole search is one hold of "ex_sim".
    ResultCode FindPort_2(int16_t start, int32_t in_data, int32_t verf_data, std::string& OutPath);

    // The key path of the key with key index start; -92 when there is no such key.
    ResultCode FindPort(int16_t start, std::string& OutPath);

    // Writes out_data into the register with 0x04.
    ResultCode sWrite_2(int32_t out_data, const std::string& Path);

    // Writes in_data with 0x03, then reads the register into out_data, under one
    // hold; a failed write leaves out_data as it was.
    ResultCode sWriteEx(int32_t in_data, int32_t& out_data, const std::string& Path);

    // As sWriteEx with 0x04.
    ResultCode sWrite_2Ex(int32_t in_data, int32_t& out_data, const std::string& Path);

    // Resets the key (0x20); -82 when the key refuses.
    ResultCode ReSet(const std::string& Path);

    // As FindPort_2 with 0x0A.
    ResultCode FindPort_3(int16_t start, int32_t in_data, int32_t verf_data, std::string& OutPath);

    // The extended version (0x05): answer byte 0.
    ResultCode NT_GetVersionEx(int16_t& Version, const std::string& Path);

    // As sWriteEx with 0x0A.
    ResultCode sWriteEx_New(int32_t in_data, int32_t& out_data, const std::string& Path);

    // As sWriteEx with 0x0B.
    ResultCode sWrite_2Ex_New(int32_t in_data, int32_t& out_data, const std::string& Path);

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

    // Writes the first nlen bytes of InBuf to the large EEPROM from Addr on (0x8D),
    // in chunks of up to 232 bytes at the low 16 bits of each chunk's address, all
    // under one hold; HKey and LKey go as text, each left-padded with "0" to 8 bytes.
    // The first non-zero key status ends the walk and is the result.
    ResultCode WriteEprom(const std::vector<uint8_t>& InBuf, int32_t Addr, int32_t nlen, const std::string& HKey,
                          const std::string& LKey, const std::string& InPath);

    // Reads nlen bytes of the large EEPROM from Addr on into OutBuf (0x8E), as WriteEprom walks.
    ResultCode ReadEprom(std::vector<uint8_t>& OutBuf, int32_t Addr, int32_t nlen, const std::string& HKey,
                         const std::string& LKey, const std::string& InPath);

    // Sets the EEPROM's read password (0x8F), authorised by its write password.
    ResultCode NewSetReadPassword(const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                                  const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath);

    // Sets the EEPROM's write password (0x8F), authorised by the current one.
    ResultCode NewSetWritePassword(const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                                   const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath);

    // The text before the first NUL character; the whole text when it holds none.
    std::string StringFromBuffer(const std::string& Buffer) const;
};

}  // namespace keylib
