#include "src/BinFile.h"

#include "core/DeviceHandle.h"

#include <platform/kernel.h>

namespace keylib {

ResultCode ReadBinFile(const std::string& BinFile, std::vector<uint8_t>& bytes)
{
    // The platform's file calls take a path as the file system names it (UTF-8),
    // so the path is handed over unconverted.
    const DeviceHandle file(CreateFileA(BinFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return result::BinFileUnreadable;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.get(), &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size > static_cast<DWORD>(kMaxBinLength))
        return result::BinFileUnreadable;
    bytes.assign(size, 0);
    DWORD read = 0;
    if (size > 0 && (!ReadFile(file.get(), bytes.data(), size, &read, nullptr) || read != size))
        return result::BinFileUnreadable;  // a short read would download a cut BIN
    return result::Success;
}

}  // namespace keylib
