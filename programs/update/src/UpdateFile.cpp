// Reading the update file field by field.
#include <update/UpdateFile.h>

#include <cstring>

namespace update {

namespace {

// The magic compares as a C string: the 13 letters and a NUL; bytes 14 and 15 are free.
constexpr char kMagic[] = "qzbinauthdata";
static_assert(sizeof kMagic == 14);

// A field whose 13 letters are followed by any byte other than NUL does not match.
bool MagicMatches(const uint8_t (&magic)[kMagicSize]) { return std::memcmp(magic, kMagic, sizeof kMagic) == 0; }

void Fail(UpdateContext& context, int32_t code, std::string message)
{
    context.strMessage = std::move(message);
    context.nCode = code;
}

}  // namespace

bool OpenUpdateFile(const std::string& path, UpdateContext& context)
{
    // Closing first keeps a handle from an earlier file from being lost when hFile is overwritten.
    context.CloseFile();
    context.hFile = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (context.hFile == INVALID_HANDLE_VALUE) {
        Fail(context, kCannotOpenFile, "不能打开要导入的数据文件：" + path);
        return false;
    }
    return true;
}

bool ReadField(UpdateContext& context, uint8_t* destination, uint32_t count)
{
    if (context.hFile == INVALID_HANDLE_VALUE)
        return false;
    // A zero count, as for an empty BIN, returns true without touching the file.
    if (count == 0)
        return true;
    DWORD bytesRead = 0;
    const BOOL read = ::ReadFile(context.hFile, destination, count, &bytesRead, nullptr);
    // A read that returns fewer bytes than asked, as at the end of the file, fails like an error.
    if (!read || bytesRead < count) {
        Fail(context, kReadFailed, "从数据文件中读出数据时错误。");
        // After this close, every later ReadField returns false at once and leaves this message
        // and code as they stand.
        context.CloseFile();
        return false;
    }
    return true;
}

bool ReadUpdateFile(UpdateRecord& record, UpdateContext& context)
{
    if (!ReadField(context, record.magic, kMagicSize))
        return false;
    if (!MagicMatches(record.magic)) {
        Fail(context, kBadMagic, "所选文件不是有效的加密授权文件。");
        return false;
    }

    // The length is read into a local pair of bytes and assembled little-endian, whatever the
    // host's byte order.
    uint8_t binLength[2] = {};
    if (!ReadField(context, reinterpret_cast<uint8_t*>(record.chipIdText), kChipIdTextSize) ||
        !ReadField(context, reinterpret_cast<uint8_t*>(record.verfCodeText), kVerfCodeTextSize) ||
        !ReadField(context, record.newKeyData, kNewKeyDataSize) || !ReadField(context, binLength, sizeof binLength))
        return false;
    // For example, the bytes 0xE8 0x03 give 1000.
    record.binLength = static_cast<uint16_t>(binLength[0] | binLength[1] << 8);

    // Below 0x8000 the BIN fits binData (at most 0x7FFF bytes); otherwise the file carries none.
    if (record.binLength < kNoBin && !ReadField(context, record.binData, record.binLength))
        return false;

    // In the file the ID and areas follow the BIN, though the record stores them before it.
    return ReadField(context, record.idData, kIdDataSize) && ReadField(context, record.area0, kArea0Size) &&
           ReadField(context, record.area3, kArea3Size) && ReadField(context, record.area2, kArea2Size);
}

}  // namespace update
