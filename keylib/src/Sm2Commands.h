// The private steps of the SM2 commands: one exchange each (open, send, receive,
// close), no semaphore of their own, and the chunked walks that the buffer and
// text methods run inside their one hold of "ex_sim". Outputs are copied out of
// an answer only when every status test passed.
#pragma once

#include <keylib/ResultCode.h>

#include <platform/ansi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace keylib {

using Sm2Scalar = std::array<uint8_t, 32>;
using Sm2UserNameField = std::array<uint8_t, 80>;
using Sm2PinField = std::array<uint8_t, 16>;

struct Sm2KeyPairBytes {
    Sm2Scalar privateKey{};
    Sm2Scalar x{};
    Sm2Scalar y{};
};

inline constexpr int32_t kSm2PlainChunk = 128;
inline constexpr int32_t kSm2CipherOverhead = 97;  // the point and the hash of every chunk
inline constexpr int32_t kSm2CipherChunk = kSm2PlainChunk + kSm2CipherOverhead;
// 16-bit lengths bound one call to this many chunks.
inline constexpr int32_t kSm2MostChunks = 145;

// The ANSI bytes of a text, cut at the field's size and zero-filled.
template <size_t N> std::array<uint8_t, N> AnsiField(const std::string& text)
{
    const std::string ansi = platform::ansi::ToAnsi(text);
    std::array<uint8_t, N> field{};
    std::copy_n(ansi.begin(), std::min(ansi.size(), N), field.begin());
    return field;
}

ResultCode SetSm2KeyPairRaw(const std::string& Path, const Sm2KeyPairBytes& pair, const Sm2UserNameField& name);
ResultCode GenSm2KeyPairRaw(const std::string& Path, Sm2KeyPairBytes& pair);
ResultCode GetSm2PubKeyRaw(const std::string& Path, Sm2Scalar& x, Sm2Scalar& y, Sm2UserNameField& name);
ResultCode SetPinRaw(const std::string& Path, const Sm2PinField& oldPin, const Sm2PinField& newPin);
// plain: 1 to 128 bytes; cipher receives plain.size() + 97 bytes on success.
ResultCode Sm2EncryptChunk(const std::string& Path, std::span<const uint8_t> plain, std::span<uint8_t> cipher);
// cipher: 1 to 225 bytes; plain receives cipher.size() - 97 bytes on success.
ResultCode Sm2DecryptChunk(const std::string& Path, const Sm2PinField& pin, std::span<const uint8_t> cipher,
                           std::span<uint8_t> plain);

// L + 97 per chunk of 128 plain bytes. The plain bytes a decryption walk writes:
// 128 for every full chunk of 225 cipher bytes and m - 97 for a last chunk of m,
// none when m is 97 or less.
int32_t Sm2CipherLength(int32_t plainLength);
int32_t Sm2PlainLength(int32_t cipherLength);

// More than one chunk and a last one shorter than 97 bytes: a text of such a
// length holds no whole plain text, and the decryption methods of texts refuse it.
bool Sm2LastChunkShort(int32_t cipherLength);

// Refuse, before anything is held or sent, a walk the arrays cannot carry: more
// than 145 chunks, or an input or output array too small. std::out_of_range.
void CheckSm2Encryption(int32_t plainLength, size_t inSize, size_t outSize);
void CheckSm2Decryption(int32_t cipherLength, size_t inSize, size_t outSize);

// The chunked walks: count bytes of in from 0, the results into out from 0. A
// count of 0 or less sends nothing. The first failing chunk ends the walk with
// its code and its place in out zeroed; the rest of out is untouched.
ResultCode EncryptChunks(const std::string& Path, std::span<const uint8_t> in, int32_t count, std::span<uint8_t> out);
ResultCode DecryptChunks(const std::string& Path, const Sm2PinField& pin, std::span<const uint8_t> in, int32_t count,
                         std::span<uint8_t> out);

}  // namespace keylib
