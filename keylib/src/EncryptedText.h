// The text form of an encrypted string: the text's ANSI bytes and one NUL,
// zero-filled to n = max(length + 1, 8) bytes; every complete 8-byte block from
// offset 0 transformed, the last n mod 8 bytes left in clear; written as 2n hex digits.
#pragma once

#include <keylib/ResultCode.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace keylib {

// Transforms one source block into the output block at the same offset; 0, or
// the failure code that stops the walk (the output block keeps what was written).
using BlockTransform = std::function<ResultCode(std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output)>;

// The inverse transform of the decoding, which cannot fail.
using InverseBlockTransform = std::function<void(std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output)>;

// Gives the transform's first failure code or 0; hexText is written in either case.
ResultCode EncodeEncryptedText(const std::string& text, const BlockTransform& transform, std::string& hexText);

// The text the hex digits hold after the inverse transform, up to its first NUL.
std::string DecodeEncryptedText(const std::string& hexText, const InverseBlockTransform& inverse);

}  // namespace keylib
