// The in-memory image of one update file, and the context that carries the open
// file and the outcome of one update from step to step.
#pragma once

#include <keyclient/Lumo.h>
#include <platform/kernel.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace update {

// Widths of the update file's fields.
inline constexpr size_t kMagicSize = 16;
inline constexpr size_t kChipIdTextSize = 33;
inline constexpr size_t kVerfCodeTextSize = 17;
inline constexpr size_t kNewKeyDataSize = 16;
inline constexpr size_t kIdDataSize = 16;
inline constexpr size_t kArea0Size = 2048;
inline constexpr size_t kArea3Size = 28672;
inline constexpr size_t kArea2Size = 2048;
inline constexpr size_t kBinDataSize = 32768;

// A binLength of this value or more: the file carries no BIN.
inline constexpr uint16_t kNoBin = 0x8000;

// The bytes of a complete file besides the BIN.
inline constexpr size_t kFileSizeWithoutBin = kMagicSize + kChipIdTextSize + kVerfCodeTextSize + kNewKeyDataSize +
                                              sizeof(uint16_t) + kIdDataSize + kArea0Size + kArea3Size + kArea2Size;
static_assert(kFileSizeWithoutBin == 32868);

// The fields stand in this order with no gaps: the download-key update sends 17
// bytes from the start of newKeyData (newKeyData and the first byte of idData),
// and a memory-area page that begins past the end of its field carries the
// bytes that follow it in the record.
struct UpdateRecord {
    uint8_t magic[kMagicSize];
    uint8_t newKeyData[kNewKeyDataSize];
    uint8_t idData[kIdDataSize];
    uint8_t area0[kArea0Size];
    uint8_t area3[kArea3Size];
    uint8_t area2[kArea2Size];
    uint8_t binData[kBinDataSize];
    char chipIdText[kChipIdTextSize];
    char verfCodeText[kVerfCodeTextSize];
    uint16_t binLength;
};
static_assert(sizeof(UpdateRecord) == 65636, "the record is the file's image without padding");
static_assert(offsetof(UpdateRecord, idData) == offsetof(UpdateRecord, newKeyData) + kNewKeyDataSize);

// The texts of the record as they stand: up to the first NUL, or the field's full
// width when it holds none.
std::string ChipIdTextOf(const UpdateRecord& record);
std::string VerfCodeTextOf(const UpdateRecord& record);

// The bytes of the record from the start of one of its fields to the end of the
// record: what a paged write of that field may read, and never more.
struct RecordTail {
    const uint8_t* data;
    size_t size;
};
RecordTail TailFrom(const UpdateRecord& record, size_t fieldOffset);

// One update: the open update file, the message and the code of the step that
// failed, and the client through which the steps reach the key. The file is
// closed when the context ends, whatever happened before.
struct UpdateContext {
    explicit UpdateContext(keyclient::Lumo* lumo = nullptr) : pLumo(lumo) {}
    ~UpdateContext() { CloseFile(); }
    UpdateContext(const UpdateContext&) = delete;
    UpdateContext& operator=(const UpdateContext&) = delete;

    // Closes the update file when it is open.
    void CloseFile();

    HANDLE hFile = INVALID_HANDLE_VALUE;
    std::string strMessage;  // UTF-8
    int32_t nCode = 0;
    keyclient::Lumo* pLumo = nullptr;
};

}  // namespace update
