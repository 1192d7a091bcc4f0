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

    // Writes InData elements 0 to nlen - 1 into the user memory from address on
    // (0x13 in pieces, byte by byte (0x11) again when a piece fails); -81 outside 0-495.
    ResultCode QWriteEx(const std::vector<uint8_t>& InData, int16_t address, int16_t nlen, const std::string& HKey,
                        const std::string& LKey, const std::string& Path);

    // Reads nlen bytes of the user memory from address into OutData elements 0 on
    // (0x12 in pieces, byte by byte (0x10) again when a piece fails); -81 outside 0-495.
    ResultCode QReadEx(std::vector<uint8_t>& OutData, int16_t address, int16_t nlen, const std::string& HKey,
                       const std::string& LKey, const std::string& Path);

    // The key path of the key with key index start; -92 when there is no such key.
    ResultCode FindPort(int16_t start, std::string& OutPath);

    // The user-memory byte at address (0x10); -81 outside 0-495, -83 when the key
    // refuses (InData still takes the answer's byte).
    ResultCode QRead(uint8_t& InData, int16_t address, const std::string& HKey, const std::string& LKey,
                     const std::string& Path);

    // Writes InData at address (0x11); -81 outside 0-495, -82 when the key refuses.
    ResultCode QWrite(uint8_t InData, int16_t address, const std::string& HKey, const std::string& LKey,
                      const std::string& Path);

    // Sets the read password (memory 496-503) under the current write password.
    ResultCode SetReadPassword(const std::string& W_HKey, const std::string& W_LKey, const std::string& new_HKey,
                               const std::string& new_LKey, const std::string& Path);

    // Sets the write password (memory 504-511) under the current write password.
    ResultCode SetWritePassword(const std::string& W_HKey, const std::string& W_LKey, const std::string& new_HKey,
                                const std::string& new_LKey, const std::string& Path);

    // Writes the text's ANSI bytes, without a NUL, from address on; -47 when they
    // would reach address 495.
    ResultCode QWriteString(const std::string& InString, int32_t address, const std::string& HKey,
                            const std::string& LKey, const std::string& Path);

    // Reads nlen bytes from address as text, cut before the first NUL; -47 when
    // they would reach address 495.
    ResultCode QReadString(std::string& OutString, int32_t address, int32_t nlen, const std::string& HKey,
                           const std::string& LKey, const std::string& Path);

    // Loads the 16-byte algorithm key of 32 hex digits (0x09), both halves under one hold.
    ResultCode SetCal_2(const std::string& Key, const std::string& Path);

    // OutBuf elements 0-7 = the key's transform (0x08) of InBuf elements 0-7; -20
    // when the key's marker is missing (OutBuf still takes the answer).
    ResultCode Cal(const std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, const std::string& Path);

    // The encrypted text of InString with the key's transform (0x08), written also
    // after a failure.
    ResultCode EncString(const std::string& InString, std::string& OutString, const std::string& Path);

    // Resets the key (0x20); -82 when the key refuses.
    ResultCode ReSet(const std::string& Path);

    // The extended version (0x05): answer byte 0.
    ResultCode NT_GetVersionEx(int16_t& Version, const std::string& Path);

    // SetCal_2, Cal and EncString on the second algorithm (0x0D, 0x0C).
    ResultCode SetCal_New(const std::string& Key, const std::string& Path);
    ResultCode Cal_New(const std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, const std::string& Path);
    ResultCode EncString_New(const std::string& InString, std::string& OutString, const std::string& Path);

    // Switches the key's HID-only mode (0x55); -82 when the key refuses.
    ResultCode SetHidOnly(bool IsHidOnly, const std::string& Path);

    // Switches the key's user memory to read-only (0x56); -82 when the key refuses.
    ResultCode SetUReadOnly(const std::string& Path);

    // The chip ID (0x53) as 32 upper-case hex digits, written in every case:
    // 32 "0" digits after a failure; -50 when the key's marker is missing.
    ResultCode GetChipID(std::string& outChipID, const std::string& Path);

    // Loads the 8-byte algorithm key given as two hex texts (0x06), authorised by
    // the user memory's write password; -82 when the key refuses.
    ResultCode SetCal(const std::string& W_HKey, const std::string& W_LKey, const std::string& new_HKey,
                      const std::string& new_LKey, const std::string& Path);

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
