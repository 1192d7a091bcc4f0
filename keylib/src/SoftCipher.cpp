// The software TEA cipher of Lumo: one block under a key text or a key array,
// and texts to and from their encrypted text form. No key and no semaphore.
#include <keylib/Lumo.h>

#include "src/EncryptedText.h"
#include "src/TeaCipher.h"

#include <algorithm>

namespace keylib {
namespace {

// One block through Encode or Decode of a Lumo object: the frame's spans in and out of arrays.
template <typename Cipher>
void TransformBlock(Cipher&& cipher, std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output)
{
    std::vector<uint8_t> b(source.begin(), source.end());
    std::vector<uint8_t> outb(output.size());
    cipher(b, outb);
    std::copy(outb.begin(), outb.end(), output.begin());
}

}  // namespace

std::string Lumo::Encode(std::vector<uint8_t>& b, std::vector<uint8_t>& outb, const std::string& Key)
{
    const TeaKeyWords key = HexKeyToWords(Key, rotationCarry_);
    const TeaWords block = BytesToWords(b, rotationCarry_);
    WordsToBytes(TeaEncryptBlock(block, key), outb, rotationCarry_);
    return {};  // the method's result text is always empty
}

std::string Lumo::Decode(std::vector<uint8_t>& b, std::vector<uint8_t>& outb, const std::string& Key)
{
    const TeaKeyWords key = HexKeyToWords(Key, rotationCarry_);
    const TeaWords block = BytesToWords(b, rotationCarry_);
    WordsToBytes(TeaDecryptBlock(block, key), outb, rotationCarry_);
    return {};  // the method's result text is always empty
}

void Lumo::EncBySoft(std::vector<uint8_t>& b, std::vector<uint8_t>& outb, std::vector<uint8_t>& KeyBuf)
{
    const TeaWords low = BytesToWords(KeyBuf, rotationCarry_);
    TeaKeyWords key{low.v0, low.v1, 0, 0};
    KeyBytesToWords(KeyBuf, key, rotationCarry_);
    const TeaWords block = BytesToWords(b, rotationCarry_);
    WordsToBytes(TeaEncryptBlock(block, key), outb, rotationCarry_);
}

std::string Lumo::StrEnc(const std::string& InString, const std::string& Key)
{
    std::string hexText;
    // Every block reads the key text anew, with the same result each time.
    EncodeEncryptedText(
        InString,
        [&](std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output) {
            TransformBlock([&](auto& b, auto& outb) { Encode(b, outb, Key); }, source, output);
            return result::Success;
        },
        hexText);
    return hexText;
}

std::string Lumo::StrDec(const std::string& InString, const std::string& Key)
{
    return DecodeEncryptedText(InString, [&](std::span<const uint8_t, 8> source, std::span<uint8_t, 8> output) {
        TransformBlock([&](auto& b, auto& outb) { Decode(b, outb, Key); }, source, output);
    });
}

}  // namespace keylib
