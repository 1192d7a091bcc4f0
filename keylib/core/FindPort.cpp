/*
 * Finds the key with key index start under one hold of the key semaphore.
 */
#include <keylib/KeyAccess.h>

#include "core/Discovery.h"
#include "core/KeyPath.h"
#include "core/KeySemaphore.h"

namespace keylib {

ResultCode FindPort(int16_t start, std::string& OutPath)
{
    const ResultCode code = UnderKeySemaphore([&] { return FindKeyByIndex(start, OutPath); });
    // Any failure, including a semaphore that cannot be had, replaces whatever the search wrote
    // with an empty key path: a NUL, then spaces.
    if (code != result::Success)
        OutPath = MakeKeyPath("");
    return code;
}

}  // namespace keylib
