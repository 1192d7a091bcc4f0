/*
 * Gives the record's texts up to their first NUL and the byte ranges that paged writes may read.
 * It also closes the context's file handle, which is reset so that later calls do nothing.
 */
#include <update/UpdateRecord.h>

#include <cstring>

namespace update {

namespace {

std::string TextOfField(const char* field, size_t width) { return std::string(field, ::strnlen(field, width)); }

}  // namespace

std::string ChipIdTextOf(const UpdateRecord& record) { return TextOfField(record.chipIdText, kChipIdTextSize); }

std::string VerfCodeTextOf(const UpdateRecord& record) { return TextOfField(record.verfCodeText, kVerfCodeTextSize); }

RecordTail TailFrom(const UpdateRecord& record, size_t fieldOffset)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    // An offset past the end is clamped, giving an empty tail rather than a range outside the
    // record.
    if (fieldOffset > sizeof(UpdateRecord))
        fieldOffset = sizeof(UpdateRecord);
    return {bytes + fieldOffset, sizeof(UpdateRecord) - fieldOffset};
}

void UpdateContext::CloseFile()
{
    if (hFile != INVALID_HANDLE_VALUE) {
        ::CloseHandle(hFile);
        hFile = INVALID_HANDLE_VALUE;
    }
}

}  // namespace update
