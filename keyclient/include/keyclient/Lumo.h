// The native key client of the dialog programs: one object binds the
// platform's SetupApi and hid libraries from the system folder when it is
// built, and its member operations find keys, exchange requests and answers
// with them (HID feature reports, or SCSI pass-through for a drive path) and
// send the commands the programs use. Every operation that talks to a key
// takes the system-wide semaphore "ex_sim" and returns a result code
// (<keyclient/ResultCode.h>) or the key's status word.
//
// Texts are ANSI byte buffers of fixed sizes, always passed as references to
// arrays of exactly these sizes; nothing is ever written past them and a text
// read from one ends at its first NUL or at its end.
#pragma once

#include <keyclient/HexText.h>
#include <keyclient/ResultCode.h>
#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keyclient {

inline constexpr size_t kKeyPathSize = 260;    // a KeyPath: at most 259 characters and the NUL
inline constexpr size_t kChipIdTextSize = 33;  // 32 hex digits and the NUL
inline constexpr size_t kCodeTextSize = 17;    // a verification or download code: 16 digits and the NUL
inline constexpr size_t kCosInfoSize = 50;     // the model text, as the key sends it (no NUL added)
inline constexpr size_t kCommandBufferSize = 256;

using KeyPathBuffer = char[kKeyPathSize];
using ChipIdText = char[kChipIdTextSize];
using CodeText = char[kCodeTextSize];
using CosInfoBuffer = char[kCosInfoSize];
// Request and answer of one command: byte 0 the report-id place, byte 1 the
// command byte, data from byte 2.
using CommandBuffer = uint8_t[kCommandBufferSize];

// Largest payload and answer data of SendCommand, and data bytes of one area page.
inline constexpr int kMaxCommandData = 254;
inline constexpr int kAreaPageData = 128;
inline constexpr int kAreaPageSize = 132;

// The largest BIN for each model name that can occur in the model text, in test order.
struct ModelBinLimit {
    std::string_view modelName;
    uint32_t largestBinSize;
};
inline constexpr ModelBinLimit ModelBinLimits[] = {
    {"Lumo-2K", 2048},   {"Lumo-16K", 16384}, {"Lumo-D", 16384},
    {"Lumo-24K", 24576}, {"Lumo-32K", 32768}, {"Lumo-MAIN", 32768},
};
// The largest BIN any model takes: no key takes a longer one.
inline constexpr uint32_t kLargestBinSize = [] {
    uint32_t largest = 0;
    for (const ModelBinLimit& limit : ModelBinLimits)
        largest = limit.largestBinSize > largest ? limit.largestBinSize : largest;
    return largest;
}();

// True when a KeyPath names a drive ("\\.\X:": at least six characters, the sixth ':'),
// which the client reaches through SCSI pass-through.
bool IsDrivePath(const KeyPathBuffer& keyPath);

class Lumo {
public:
    Lumo();
    virtual ~Lumo();
    Lumo(const Lumo&) = delete;
    Lumo& operator=(const Lumo&) = delete;

    // Loads SetupApi.dll and hid.dll from the system folder and binds the eleven
    // entry points; a library that cannot be loaded is reported in a message box.
    // 1 when both libraries are bound, else 0.
    int LoadDeviceLibraries();

    // Discovery (no semaphore of its own: the caller holds "ex_sim").
    bool FindDevice(KeyPathBuffer& keyPath, int wantedIndex, int& count);
    // Under "ex_sim": 0 and the path of the key with that index, or -92 and an empty path.
    int FindPort(int index, KeyPathBuffer& keyPath);
    HANDLE OpenDevice(const KeyPathBuffer& keyPath);

    // One request and answer on an open device; closes the device on every path.
    int Exchange(HANDLE device, const CommandBuffer& request, int requestLength, CommandBuffer& answer,
                 int answerLength, const KeyPathBuffer& keyPath);
    // L counts request byte 0 (the report-id place) too.
    bool ScsiTransfer(HANDLE device, const CommandBuffer& request, int L, CommandBuffer& answer, int answerLength);
    bool SendFeatureReport(HANDLE device, const CommandBuffer& request, int requestLength);
    bool ReceiveFeatureReport(HANDLE device, CommandBuffer& answer, int answerLength);
    // Opens the key and exchanges: -92, -93, -94, or the key's status word.
    int Transact(const CommandBuffer& request, int requestLength, CommandBuffer& answer, int answerLength,
                 const KeyPathBuffer& keyPath);

    // Commands. Each takes the key's KeyPath last (empty: the first key).
    int SendCommand(uint8_t commandByte, const uint8_t* payload, int payloadLength, uint8_t* data, int dataLength,
                    const KeyPathBuffer& keyPath);
    int SendCommandNoData(uint8_t commandByte, uint8_t* data, int dataLength, const KeyPathBuffer& keyPath);
    int ReSet(const KeyPathBuffer& keyPath);
    int GetChipID(ChipIdText& chipId, const KeyPathBuffer& keyPath);
    int NT_GetIDVersion(int16_t& Version, const KeyPathBuffer& keyPath);
    int GetID(int32_t& id_1, int32_t& id_2, const KeyPathBuffer& keyPath);
    int GetFuncVer(int16_t& Version, const KeyPathBuffer& keyPath);
    bool FuncVerIs255(const KeyPathBuffer& keyPath);
    int GetDownloadCode(CodeText& downloadCode, const KeyPathBuffer& keyPath);
    int GetCosInfo(CosInfoBuffer& cosInfo, const KeyPathBuffer& keyPath);
    // OldKey and NewKey are ANSI texts; each is cut to its first 16 bytes.
    int SetDownLodKey(const char* OldKey, const char* NewKey, CodeText& verfCode, const KeyPathBuffer& keyPath);
    int OpenKey(const char* VerfCode, const KeyPathBuffer& keyPath);
    int CloseKey(const KeyPathBuffer& keyPath);
    int DownLoadData(bool bIsEnc, const uint8_t* Buf, int BufLen, const KeyPathBuffer& keyPath);
    int SetBinLength(uint16_t binLength, const KeyPathBuffer& keyPath);
    // One page of count data bytes (0 to 128) at offset of the area.
    int WriteAreaBlock(const uint8_t* data, int KeyArea, int offset, int count, const KeyPathBuffer& keyPath);
    // The area in 128-byte pages from offset 0 until the key ends it (-8050, which gives 0).
    // Reads data[0 .. dataSize) only: when the next page would start at the end of the
    // data, an empty page asks the key whether the area ends there; when it would run
    // past the end, or the key takes more than the data, the write stops with -8051.
    int WriteArea(int KeyArea, const uint8_t* data, size_t dataSize, const KeyPathBuffer& keyPath);
    int CheckBinSizeForModel(uint32_t binSize, const KeyPathBuffer& keyPath);
    int DownLoadBinFile(bool bIsEnc, const char* BinFile, const KeyPathBuffer& keyPath);
    int FindLumo(int pos, const char* VerfCode, KeyPathBuffer& keyPath);

private:
    // CheckBinSizeForModel, also telling the result of the model query (0xF2).
    int CheckBinSizeForModel(uint32_t binSize, const KeyPathBuffer& keyPath, int& modelQuery);
    int Command(uint8_t commandByte, const uint8_t* payload, int payloadLength, uint8_t* data, int dataLength,
                const KeyPathBuffer& keyPath);
    // Under "ex_sim": a request of the command byte and requestLength - 1 zero bytes,
    // its answer from byte 0 as the key gave it; -92 when the entry points are not
    // bound, the semaphore is not taken or the key does not open.
    int RawCommand(uint8_t commandByte, int requestLength, CommandBuffer& answer, int answerLength,
                   const KeyPathBuffer& keyPath);
    // Opens the key and exchanges (no semaphore, no status word): -92 when it does not open.
    int OpenAndExchange(const CommandBuffer& request, int requestLength, CommandBuffer& answer, int answerLength,
                        const KeyPathBuffer& keyPath);

    int32_t m_nLoaded;
    HMODULE m_hSetupApi;
    HMODULE m_hHid;
    int32_t m_nReserved;
};

}  // namespace keyclient
