/*
 * Opens a key's device for reading and writing, with both share modes so that other holders of the
 * device do not block it.
 */
#include "core/DeviceHandle.h"

#include "core/Discovery.h"
#include "core/KeyPath.h"

#include <platform/ansi.h>

namespace keylib {

DeviceHandle OpenForReadWrite(const std::string& ansiPath, DWORD flagsAndAttributes)
{
    // CreateFileA reads the path up to its first NUL.
    return DeviceHandle(CreateFileA(ansiPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, flagsAndAttributes, nullptr));
}

ResultCode OpenDevice(const std::string& keyPath, DeviceHandle& device)
{
    std::string path = keyPath;
    // An empty path stands for the accepted key with index 0, which has to be found by a walk
    // first; with none present the result is NoKey.
    if (path.empty() && !FindDevice(0, path))
        return result::NoKey;
    // The key path is turned back into a device path in ANSI text first; any failed open also
    // counts as NoKey.
    DeviceHandle opened = OpenForReadWrite(platform::ansi::ToAnsi(DevicePathOf(path)), FILE_ATTRIBUTE_NORMAL);
    if (!opened.valid())
        return result::NoKey;
    // The caller's handle is replaced only on success and is left alone on every failure.
    device = std::move(opened);
    return result::Success;
}

}  // namespace keylib
