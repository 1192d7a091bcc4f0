/*
 * Encodes a text by padding it, transforming each complete 8-byte block from the padded source
 * into a separate output array, and writing the first n output bytes as hex. Decoding reads the
 * hex back, applies the inverse transform block by block in the same way, and cuts the result at
 * the first NUL.
 */
#include "src/EncryptedText.h"

#include "core/HexText.h"
#include "src/ByteBlocks.h"

#include <platform/ansi.h>

#include <utility>
#include <vector>

namespace keylib {
namespace {

std::span<const uint8_t, 8> BlockAt(const std::vector<uint8_t>& bytes, int32_t offset)
{
    // No bounds check here; the loops keep offset + 8 <= n, which lies inside the array.
    return std::span<const uint8_t, 8>(bytes.data() + offset, 8);
}

std::span<uint8_t, 8> BlockAt(std::vector<uint8_t>& bytes, int32_t offset)
{
    return std::span<uint8_t, 8>(bytes.data() + offset, 8);
}

}  // namespace

ResultCode EncodeEncryptedText(const std::string& text, const BlockTransform& transform, std::string& hexText)
{
    std::vector<uint8_t> source;
    const int32_t n = TextToPaddedBytes(text, source);
    // Output starts as a copy, so the clear tail and any blocks left after a failure keep the
    // padded source bytes.
    std::vector<uint8_t> output = source;
    ResultCode code = result::Success;
    // For n = 11 only offset 0 runs (8 > 11 - 8), so bytes 8-10 stay clear.
    for (int32_t offset = 0; offset <= n - kBlockSize; offset += kBlockSize) {
        code = transform(BlockAt(std::as_const(source), offset), BlockAt(output, offset));
        if (code != result::Success)
            break;
    }
    hexText = BytesToHex(output, n);
    return code;
}

std::string DecodeEncryptedText(const std::string& hexText, const InverseBlockTransform& inverse)
{
    std::vector<uint8_t> source;
    const int32_t n = HexToBytes(hexText, source);
    std::vector<uint8_t> output = source;
    for (int32_t offset = 0; offset <= n - kBlockSize; offset += kBlockSize)
        inverse(BlockAt(std::as_const(source), offset), BlockAt(output, offset));
    // Only the first n bytes form the text, whatever the array holds beyond them.
    const std::string ansi(output.begin(), output.begin() + n);
    return TextBeforeNul(platform::ansi::FromAnsi(ansi));
}

}  // namespace keylib
