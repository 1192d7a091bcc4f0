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

    // Reads the BIN file whole (at most 32,767 bytes, else -8026, as when it cannot
    // be read; nothing sent) and downloads it with DownLoadData.
    ResultCode DownLoadBinFile(bool bIsEnc, const std::string& BinFile, const std::string& InPath);

    // Downloads the first BufLen bytes of Buf as the key's BIN (0x81, then 0x80 blocks
    // of 248 bytes encrypted or 252 plain) under one hold; the first refusal ends it.
    ResultCode DownLoadData(bool bIsEnc, const std::vector<uint8_t>& Buf, int16_t BufLen, const std::string& InPath);

    // Stores NewKey as the key's download key, authorised by OldKey (0x86);
    // outverfcode receives the new verification code as 16 hex digits, zeros after a
    // failed exchange. A key text over 16 ANSI bytes: -8025, nothing sent.
    ResultCode SetDownLodKey(const std::string& OldKey, const std::string& NewKey, std::string& outverfcode,
                             const std::string& InPath);

    // Sends the close command (0x88).
    ResultCode CloseKey(const std::string& InPath);

    // The key path of the pos-th key (from 0) that accepts VerfCode; every key tried
    // is opened and closed once; -92 once the keys run out.
    ResultCode FindLumo(int16_t pos, const std::string& VerfCode, std::string& KeyPath);

    // Runs the named function of the key program (0x82); -79 for a name over 24 ANSI bytes.
    ResultCode RunFuntion(const std::string& FunctionName, const std::string& InPath);

    // Presents a verification code (0x87); 0 when the key accepts it, -8025 over 16 ANSI bytes.
    ResultCode OpenKey(const std::string& VerfCode, const std::string& InPath);

    // Writes the first BufLen bytes of Buf to the variables from MemBeginPos on (0x84, 249 a chunk).
    ResultCode SetVar(const std::vector<uint8_t>& Buf, int16_t MemBeginPos, int16_t BufLen, const std::string& InPath);

    // Reads OutBufLen bytes of the variables from MemBeginPos into OutBuf from index 0 (0x85, 249 a chunk).
    ResultCode GetVar(std::vector<uint8_t>& OutBuf, int16_t MemBeginPos, int16_t OutBufLen, const std::string& InPath);

    // Writes the first Inlen bytes of Buf as the API parameter block (0x8B, 251 a chunk).
    ResultCode SetApiParam(const std::vector<uint8_t>& Buf, int16_t Inlen, const std::string& InPath);

    // Reads the whole API parameter block into OutBuf from index 0 (0x8A pieces of 251
    // until the key marks the last); a block larger than OutBuf raises std::out_of_range.
    ResultCode GetApiParam(std::vector<uint8_t>& OutBuf, const std::string& InPath);

    // The function number (0x8C) into Version; the status byte minus 256 when it is
    // not 0; -92, -93 or -94 only when the exchange itself failed (Version then 0).
    ResultCode GetFuncVer(int16_t& Version, const std::string& InPath);

    // The text before the first NUL character; the whole text when it holds none.
    std::string StringFromBuffer(const std::string& Buffer) const;
};

}  // namespace keylib
