// The large EEPROM's methods.
#include <keylib/Lumo.h>

#include "core/KeySemaphore.h"
#include "src/EpromCommands.h"

#include <stdexcept>

namespace keylib {
namespace {

// The library never reads or writes past a caller's array.
void RequireBytes(const std::vector<uint8_t>& buffer, int32_t nlen, const char* what)
{
    // A length of zero or below skips the check, so an empty array passes. A length of 10 against
    // an 8-byte array throws before the semaphore is taken or any key is contacted.
    if (nlen > 0 && buffer.size() < static_cast<size_t>(nlen))
        throw std::out_of_range(std::string(what) + ": the array holds fewer than nlen bytes");
}

}  // namespace

// The array is checked and both key texts prepared before the hold. Then one semaphore hold covers
// the whole WalkEpromChunks range, and each chunk callback writes InBuf's bytes offset to offset +
// m at that chunk's address. The walk's result is the method's result.
ResultCode Lumo::WriteEprom(const std::vector<uint8_t>& InBuf, int32_t Addr, int32_t nlen, const std::string& HKey,
                            const std::string& LKey, const std::string& InPath)
{
    RequireBytes(InBuf, nlen, "WriteEprom");
    // The texts are prepared once, outside the hold, and the same two strings are shared by every
    // chunk.
    const std::string high = PadText8(HKey);
    const std::string low = PadText8(LKey);
    const std::span<const uint8_t> bytes(InBuf);
    return UnderKeySemaphore([&] {
        return WalkEpromChunks(Addr, nlen, [&](uint16_t address, size_t offset, size_t m) {
            return WriteEpromChunk(address, bytes.subspan(offset, m), high, low, InPath);
        });
    });
}

// This mirrors WriteEprom, except that each chunk is read into OutBuf instead of written from it.
ResultCode Lumo::ReadEprom(std::vector<uint8_t>& OutBuf, int32_t Addr, int32_t nlen, const std::string& HKey,
                           const std::string& LKey, const std::string& InPath)
{
    RequireBytes(OutBuf, nlen, "ReadEprom");
    const std::string high = PadText8(HKey);
    const std::string low = PadText8(LKey);
    // The span is mutable, so ReadEpromChunk fills OutBuf's range directly and no separate copy is
    // made.
    const std::span<uint8_t> bytes(OutBuf);
    return UnderKeySemaphore([&] {
        return WalkEpromChunks(Addr, nlen, [&](uint16_t address, size_t offset, size_t m) {
            return ReadEpromChunk(address, bytes.subspan(offset, m), high, low, InPath);
        });
    });
}

ResultCode Lumo::NewSetReadPassword(const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                                    const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath)
{
    // false selects the read password; the old write keys are passed along unchanged.
    return SetEpromPassword(false, OldWriteHKey, OldWriteLKey, NewHKey, NewLKey, InPath);
}

ResultCode Lumo::NewSetWritePassword(const std::string& OldWriteHKey, const std::string& OldWriteLKey,
                                     const std::string& NewHKey, const std::string& NewLKey, const std::string& InPath)
{
    // true selects the write password, through the same SetEpromPassword path as the read
    // password.
    return SetEpromPassword(true, OldWriteHKey, OldWriteLKey, NewHKey, NewLKey, InPath);
}

}  // namespace keylib
