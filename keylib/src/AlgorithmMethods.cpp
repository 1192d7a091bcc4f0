// The algorithm computed in the key: loading its keys and transforming blocks and
// texts. Argument checks and conversions run before "ex_sim" is taken.
#include <keylib/Lumo.h>

#include "core/HexText.h"
#include "core/KeySemaphore.h"
#include "src/AlgorithmCommands.h"
#include "src/ByteBlocks.h"
#include "src/EncryptedText.h"
#include "src/MemoryPassword.h"

#include <platform/ansi.h>

#include <stdexcept>

namespace keylib {
namespace {

constexpr size_t kAlgorithmKeyBytes = 16;
constexpr size_t kLargestText = 32767;  // block offsets and the hex count are 16-bit

using TransformCommand = ResultCode (*)(std::span<const uint8_t, 8>, std::span<uint8_t, 8>, const std::string&);
using KeyHalfCommand = ResultCode (*)(std::span<const uint8_t, 8>, uint8_t, const std::string&);

// Both halves under one hold: half 0 (key bytes 8-15) first, half 1 (bytes 0-7)
// only when the first was loaded.
ResultCode LoadAlgorithmKey(KeyHalfCommand loadHalf, const std::string& Key, const std::string& Path)
{
    std::vector<uint8_t> key;
    HexToBytes(Key, key);
    if (key.size() < kAlgorithmKeyBytes)  // a Key of fewer than 30 hex digits
        throw std::out_of_range("algorithm key text shorter than 30 digits");
    const std::span<const uint8_t> bytes(key);
    return UnderKeySemaphore([&] {
        const ResultCode first = loadHalf(bytes.subspan<8, 8>(), 0, Path);
        if (first != result::Success)
            return first;
        return loadHalf(bytes.subspan<0, 8>(), 1, Path);
    });
}

ResultCode CalWith(TransformCommand transform, const std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf,
                   const std::string& Path)
{
    if (InBuf.size() < 8 || OutBuf.size() < 8)
        throw std::out_of_range("Cal: InBuf and OutBuf need elements 0-7");
    return UnderKeySemaphore([&] {
        return transform(std::span<const uint8_t, 8>(InBuf.data(), 8), std::span<uint8_t, 8>(OutBuf.data(), 8), Path);
    });
}

// The encrypted-text frame with the key's transform as its block transform, every
// block under one hold. A hold that cannot be had fails the first block with -92,
// so OutString is the padded text in hex, as with no key.
ResultCode EncStringWith(TransformCommand transform, const std::string& InString, std::string& OutString,
                         const std::string& Path)
{
    if (platform::ansi::AnsiLength(TextBeforeNul(InString)) > kLargestText)
        throw std::overflow_error("EncString: text of more than 32,767 ANSI bytes");
    const KeySemaphore hold;
    return EncodeEncryptedText(
        InString,
        [&](std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output) {
            return hold.held() ? transform(source, output, Path) : result::NoKey;
        },
        OutString);
}

}  // namespace

ResultCode Lumo::SetCal_2(const std::string& Key, const std::string& Path)
{
    return LoadAlgorithmKey(SetAlgorithmKeyHalf, Key, Path);
}

ResultCode Lumo::Cal(const std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, const std::string& Path)
{
    return CalWith(TransformBlock, InBuf, OutBuf, Path);
}

ResultCode Lumo::EncString(const std::string& InString, std::string& OutString, const std::string& Path)
{
    return EncStringWith(TransformBlock, InString, OutString, Path);
}

ResultCode Lumo::SetCal_New(const std::string& Key, const std::string& Path)
{
    return LoadAlgorithmKey(SetAlgorithmKeyHalfNew, Key, Path);
}

ResultCode Lumo::Cal_New(const std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, const std::string& Path)
{
    return CalWith(TransformBlockNew, InBuf, OutBuf, Path);
}

ResultCode Lumo::EncString_New(const std::string& InString, std::string& OutString, const std::string& Path)
{
    return EncStringWith(TransformBlockNew, InString, OutString, Path);
}

ResultCode Lumo::SetCal(const std::string& W_HKey, const std::string& W_LKey, const std::string& new_HKey,
                        const std::string& new_LKey, const std::string& Path)
{
    const MemoryPassword password = PasswordToBytes(W_HKey, W_LKey);
    const AlgorithmKey8 newKey = PasswordToBytes(new_HKey, new_LKey);
    return UnderKeySemaphore([&] { return SetAlgorithmKeyRaw(newKey, password, Path); });
}

}  // namespace keylib
