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
    // TEA encryption of b elements 0-7 into outb elements 0-7 under the 16-byte key
    // of the hex text Key (32 digits; fewer leave the missing bytes 0; 35 or more
    // characters raise std::out_of_range). The result text is always empty.
    std::string Encode(std::vector<uint8_t>& b, std::vector<uint8_t>& outb, const std::string& Key);

    // TEA decryption, as Encode.
    std::string Decode(std::vector<uint8_t>& b, std::vector<uint8_t>& outb, const std::string& Key);

    // The text of an encrypted text made by StrEnc under Key, up to its first NUL.
    std::string StrDec(const std::string& InString, const std::string& Key);

    // The encrypted text of InString: its bytes and a NUL, zero-filled to at least
    // eight, each complete 8-byte block encrypted with Encode under Key, as hex digits.
    std::string StrEnc(const std::string& InString, const std::string& Key);

    // The ID version (0x01): answer byte 0.
    ResultCode NT_GetIDVersion(int16_t& Version, const std::string& Path);

    // The two 32-bit IDs (0x02), each big-endian.
    ResultCode GetID(int32_t& id_1, int32_t& id_2, const std::string& Path);

    // Reads the register (a plain feature read, no request) into in_data; 0 after a failure.
    ResultCode sRead(int32_t& in_data, const std::string& Path);

    // Writes out_data into the register with 0x03.
    ResultCode sWrite(int32_t out_data, const std::string& Path);

    // Writes InData elements 0 to nlen - 1 into the user memory from address on
    // (0x13 in pieces, byte by byte (0x11) again when a piece fails); -81 outside 0-495.
    ResultCode QWriteEx(const std::vector<uint8_t>& InData, int16_t address, int16_t nlen, const std::string& HKey,
                        const std::string& LKey, const std::string& Path);

    // Reads nlen bytes of the user memory from address into OutData elements 0 on
    // (0x12 in pieces, byte by byte (0x10) again when a piece fails); -81 outside 0-495.
    ResultCode QReadEx(std::vector<uint8_t>& OutData, int16_t address, int16_t nlen, const std::string& HKey,
                       const std::string& LKey, const std::string& Path);

    // The key path of the first key from key index start on (at most 256) that,
    // written in_data with 0x03, reads back verf_data; -92 when none does. Every
    // key tried receives the write. The whole search is one hold of "ex_sim".
    ResultCode FindPort_2(int16_t start, int32_t in_data, int32_t verf_data, std::string& OutPath);

    // The key path of the key with key index start; -92 when there is no such key.
    ResultCode FindPort(int16_t start, std::string& OutPath);

    // Writes out_data into the register with 0x04.
    ResultCode sWrite_2(int32_t out_data, const std::string& Path);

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

    // SetCal_2, Cal and EncString on the second algorithm (0x0D, 0x0C).
    ResultCode SetCal_New(const std::string& Key, const std::string& Path);

    ResultCode Cal_New(const std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, const std::string& Path);

    ResultCode EncString_New(const std::string& InString, std::string& OutString, const std::string& Path);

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

    // Has the key generate an SM2 key pair (0x37): the private key, X and Y as 64
    // hex digits each, written in every case (64 "0" digits after a failure); -21
    // when the key refuses.
    ResultCode QZ_GenKeyPair(std::string& PriKey, std::string& PubKeyX, std::string& PubKeyY,
                             const std::string& InPath);

    // Stores an SM2 key pair (the first 32 bytes of each hex text) and the user name
    // (80 bytes) in the key (0x32); -50 when the key refuses. A key text that reads
    // as fewer than 32 elements (fewer than 62 digits) raises std::out_of_range.
    ResultCode Set_SM2_KeyPair(const std::string& PriKey, const std::string& PubKeyX, const std::string& PubKeyY,
                               const std::string& SM2_UserName, const std::string& InPath);

    // The key's SM2 public key (0x33) as 64 hex digits for X and for Y, and its user
    // name with all 80 bytes, NULs kept; after a failure zeros and 80 NULs.
    ResultCode Get_SM2_PubKey(std::string& PubKeyX, std::string& PubKeyY, std::string& sm2UserName,
                              const std::string& InPath);

    // SM2 encryption of Inlen bytes of InBuf into OutBuf in chunks of 128 bytes, each
    // giving 97 bytes more (0x34); -50 on a bad status, -22 when the key fails.
    ResultCode SM2_EncBuf(std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, int16_t Inlen,
                          const std::string& InPath);

    // SM2 decryption of Inlen bytes of InBuf into OutBuf in chunks of 225 bytes
    // under the PIN pin (0x35); -24 for a wrong PIN, -22, -50.
    ResultCode SM2_DecBuf(std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, int16_t Inlen,
                          const std::string& pin, const std::string& InPath);

    // SM2 encryption of InString's bytes and one NUL; OutString the cipher bytes as
    // hex digits, set in every case.
    ResultCode SM2_EncString(const std::string& InString, std::string& OutString, const std::string& InPath);

    // SM2 decryption of the hex cipher text InString under the PIN pin; OutString all
    // the plain bytes, NULs kept, set in every case. A cipher text of fewer than 97
    // bytes raises std::out_of_range before the key is reached.
    ResultCode SM2_DecString(const std::string& InString, std::string& OutString, const std::string& pin,
                             const std::string& InPath);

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

    // The function number (0x8C) into Version; the status byte minus 256 when it is
    // not 0; -92, -93 or -94 only when the exchange itself failed (Version then 0).
    ResultCode GetFuncVer(int16_t& Version, const std::string& InPath);

    // TEA encryption of b elements 0-7 into outb elements 0-7 under KeyBuf elements 0-15.
    void EncBySoft(std::vector<uint8_t>& b, std::vector<uint8_t>& outb, std::vector<uint8_t>& KeyBuf);

    // The text before the first NUL character; the whole text when it holds none.
    std::string StringFromBuffer(const std::string& Buffer) const;

    // Changes the PIN that guards SM2 decryption (0x36); -24 when the key refuses
    // the old PIN, -50 on a bad status.
    ResultCode QzSetPin(const std::string& old_pin, const std::string& new_pin, const std::string& Path);

private:
    // The carry of the software cipher's one-bit rotations; set anew by every
    // rotation step, it carries nothing from one call to the next.
    int32_t rotationCarry_ = 0;
};

}  // namespace keylib
