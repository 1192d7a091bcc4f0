// Fuzzes the update file reader: any bytes as an update file. The reader must
// neither crash nor read past a buffer, and its outcome must be the one the
// file's layout gives: -1181 when the file ends inside a field (the file then
// closed), -1178 for a bad magic, else every field read from its offset.
#include <update/UpdateFile.h>

#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

bool Same(const void* a, const uint8_t* data, size_t offset, size_t count)
{
    return std::memcmp(a, data + offset, count) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace update;
    static fuzz::InputFile file("update.dat");
    const std::string& path = file.Fill(data, size);

    auto record = std::make_unique<UpdateRecord>();
    UpdateContext context;
    Check(OpenUpdateFile(path, context), "the input file does not open");
    const bool read = ReadUpdateFile(*record, context);

    // What the layout says the outcome is.
    const bool magicMatches = size >= 16 && std::memcmp(data, "qzbinauthdata", 14) == 0;
    size_t binBytes = 0;
    if (size >= 84) {
        const unsigned binLength = data[82] | data[83] << 8;
        binBytes = binLength < 0x8000 ? binLength : 0;
    }
    const bool complete = size >= kFileSizeWithoutBin + binBytes;

    if (size < 16 || (magicMatches && !complete)) {
        Check(!read, "a short file was read");
        Check(context.nCode == kReadFailed, "a short file gives no -1181");
        Check(context.strMessage == "从数据文件中读出数据时错误。", "wrong read-failure message");
        Check(context.hFile == INVALID_HANDLE_VALUE, "a failed read left the file open");
    } else if (!magicMatches) {
        Check(!read, "a bad magic was accepted");
        Check(context.nCode == kBadMagic, "a bad magic gives no -1178");
        Check(context.strMessage == "所选文件不是有效的加密授权文件。", "wrong magic message");
        Check(context.hFile != INVALID_HANDLE_VALUE, "a bad magic closed the file");
    } else {
        Check(read, "a complete file was refused");
        Check(context.nCode == 0 && context.strMessage.empty(), "a good read left a failure");
        const size_t n = binBytes;
        Check(Same(record->magic, data, 0, 16) && Same(record->chipIdText, data, 16, 33) &&
                  Same(record->verfCodeText, data, 49, 17) && Same(record->newKeyData, data, 66, 16) &&
                  Same(record->binData, data, 84, n) && Same(record->idData, data, 84 + n, 16) &&
                  Same(record->area0, data, 100 + n, 2048) && Same(record->area3, data, 2148 + n, 28672) &&
                  Same(record->area2, data, 30820 + n, 2048),
              "a field was read from the wrong place");
        Check(ChipIdTextOf(*record).size() <= kChipIdTextSize && VerfCodeTextOf(*record).size() <= kVerfCodeTextSize,
              "a text ran past its field");
    }
    return 0;
}
