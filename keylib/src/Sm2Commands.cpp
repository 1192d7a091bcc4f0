/*
 * Wraps the SM2 commands of the key and the chunked walks built on them. Each command fills a
 * zeroed 257-position request with the command in byte 1, makes one exchange, and checks status
 * bytes in a fixed order before copying fields out. The length helpers derive cipher and plain
 * sizes from the chunk constants. The Check functions throw on too many chunks or too-small
 * arrays. EncryptChunks and DecryptChunks run every chunk as its own exchange through WalkChunks,
 * which does not test array sizes itself, so the Check functions' conditions are its
 * preconditions.
 */
#include "src/Sm2Commands.h"

#include "core/CommandExchange.h"

#include <platform/SecureZero.h>
#include <protocol/LumoProtocol.h>

#include <stdexcept>

namespace keylib {
namespace {

namespace cmd = protocol::cmd;

// Request and answer arrays of the SM2 commands (positions 0 to 256); both start zeroed.
using Sm2Buffer = std::array<uint8_t, 257>;
// A plain or cipher chunk's buffer in the walks.
using ChunkBuffer = std::array<uint8_t, 226>;

// This is the status value every command compares answer bytes against.
constexpr uint8_t kOk = protocol::kMarkerOk;

// Open, send n request bytes, receive k answer bytes, close: -92, -93, -94 or 0.
ResultCode Exchange(const std::string& Path, const Sm2Buffer& request, int16_t n, Sm2Buffer& answer, int16_t k)
{
    return ExchangeReports(Path, request, n, answer, k, result::ReceiveFailed);
}

// Copies the whole fixed-size field starting at request position at; field sizes come from the
// array types.
template <size_t N> void PutField(Sm2Buffer& request, size_t at, const std::array<uint8_t, N>& field)
{
    std::copy(field.begin(), field.end(), request.begin() + static_cast<std::ptrdiff_t>(at));
}

template <size_t N> void TakeField(const Sm2Buffer& answer, size_t at, std::array<uint8_t, N>& field)
{
    std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(at), N, field.begin());
}

// Ceiling division; for example, length 250 with chunk 100 gives 3, and zero or a negative length
// gives 0.
int32_t Chunks(int32_t length, int32_t chunk) { return length <= 0 ? 0 : (length + chunk - 1) / chunk; }

void Require(bool condition, const char* what)
{
    if (!condition)
        throw std::out_of_range(what);
}

}  // namespace

// Fields go at positions 2, 34, 66 and 98, and elements 1-177 are sent. Only answer byte 0 is
// checked.
ResultCode SetSm2KeyPairRaw(const std::string& Path, const Sm2KeyPairBytes& pair, const Sm2UserNameField& name)
{
    Sm2Buffer request{};
    Sm2Buffer answer{};
    request[1] = cmd::SetSm2KeyPair;
    PutField(request, 2, pair.privateKey);
    PutField(request, 34, pair.x);
    PutField(request, 66, pair.y);
    PutField(request, 98, name);
    const ResultCode exchanged = Exchange(Path, request, 178, answer, 2);
    if (exchanged != result::Success)
        return exchanged;
    return answer[0] == kOk ? result::Success : result::BadStatus;
}

ResultCode GenSm2KeyPairRaw(const std::string& Path, Sm2KeyPairBytes& pair)
{
    Sm2Buffer request{};
    Sm2Buffer answer{};
    request[1] = cmd::GenSm2KeyPair;
    // The answer is 98 bytes: status in 0, private key from 1, x from 34, y from 66.
    const ResultCode exchanged = Exchange(Path, request, 2, answer, 98);
    if (exchanged != result::Success)
        return exchanged;
    if (answer[0] != kOk)
        return result::KeyPairRefused;
    TakeField(answer, 1, pair.privateKey);  // byte 33, the point's format byte, is not used
    TakeField(answer, 34, pair.x);
    TakeField(answer, 66, pair.y);
    return result::Success;
}

ResultCode GetSm2PubKeyRaw(const std::string& Path, Sm2Scalar& x, Sm2Scalar& y, Sm2UserNameField& name)
{
    Sm2Buffer request{};
    Sm2Buffer answer{};
    request[1] = cmd::GetSm2PubKey;
    // The answer is 146 bytes: status in 0, x from 1, y from 33, user name from 65.
    const ResultCode exchanged = Exchange(Path, request, 2, answer, 146);
    if (exchanged != result::Success)
        return exchanged;
    if (answer[0] != kOk)
        return result::BadStatus;
    TakeField(answer, 1, x);
    TakeField(answer, 33, y);
    TakeField(answer, 65, name);
    return result::Success;
}

ResultCode SetPinRaw(const std::string& Path, const Sm2PinField& oldPin, const Sm2PinField& newPin)
{
    Sm2Buffer request{};
    Sm2Buffer answer{};
    // The request is wiped on every return path, the early failure returns included.
    const platform::WipedOnExit wipePins(request);  // the old and the new PIN
    request[1] = cmd::SetSm2Pin;
    PutField(request, 2, oldPin);
    PutField(request, 18, newPin);
    // The old PIN goes at 2-17 and the new PIN at 18-33, so 34 elements are sent.
    const ResultCode exchanged = Exchange(Path, request, 34, answer, 2);
    if (exchanged != result::Success)
        return exchanged;
    if (answer[0] != kOk)  // the status byte is tested before the PIN status
        return result::BadStatus;
    // Byte 1 is the PIN status, so a refused PIN returns a different code than a bad status.
    return answer[1] == kOk ? result::Success : result::PinRefused;
}

ResultCode Sm2EncryptChunk(const std::string& Path, std::span<const uint8_t> plain, std::span<uint8_t> cipher)
{
    const auto m = static_cast<int16_t>(plain.size());
    Sm2Buffer request{};
    Sm2Buffer answer{};
    request[1] = cmd::Sm2EncryptChunk;
    // The chunk length must fit one byte; the walks keep it at kSm2PlainChunk or below.
    request[2] = static_cast<uint8_t>(m);
    std::copy(plain.begin(), plain.end(), request.begin() + 3);
    // Sends elements 1 to m + 2 and reads m + 100 answer bytes: status in 0, refusal flag in 1,
    // cipher from 2.
    const ResultCode exchanged =
        Exchange(Path, request, static_cast<int16_t>(m + 3), answer, static_cast<int16_t>(m + 100));
    if (exchanged != result::Success)
        return exchanged;
    if (answer[0] != kOk)
        return result::BadStatus;
    if (answer[1] == 0)
        return result::Sm2Refused;
    // The cipher is the plain length plus the fixed overhead; the answer bytes read must reach
    // position m + 1 + kSm2CipherOverhead.
    std::copy_n(answer.begin() + 2, m + kSm2CipherOverhead, cipher.begin());
    return result::Success;
}

ResultCode Sm2DecryptChunk(const std::string& Path, const Sm2PinField& pin, std::span<const uint8_t> cipher,
                           std::span<uint8_t> plain)
{
    const auto m = static_cast<int16_t>(cipher.size());
    Sm2Buffer request{};
    Sm2Buffer answer{};
    const platform::WipedOnExit wipePin(request);  // the PIN
    request[1] = cmd::Sm2DecryptChunk;
    PutField(request, 2, pin);
    // The PIN is at 2-17, the length byte at 18 and the cipher from 19, so m + 19 elements are
    // sent.
    request[18] = static_cast<uint8_t>(m);
    std::copy(cipher.begin(), cipher.end(), request.begin() + 19);
    // A chunk of fewer than 96 bytes has too short an answer to carry the PIN status:
    // it reads as 0, a refused PIN.
    const ResultCode exchanged =
        Exchange(Path, request, static_cast<int16_t>(m + 19), answer, static_cast<int16_t>(m - 93));
    // The answer holds status in 0, refusal flag in 1, PIN status in 2 and plain bytes from 3.
    if (exchanged != result::Success)
        return exchanged;
    if (answer[2] != kOk)  // the PIN status is tested first
        return result::PinRefused;
    if (answer[1] == 0)
        return result::Sm2Refused;
    if (answer[0] != kOk)
        return result::BadStatus;
    // A chunk no longer than the overhead yields no plain bytes, and nothing is copied.
    if (m > kSm2CipherOverhead)
        std::copy_n(answer.begin() + 3, m - kSm2CipherOverhead, plain.begin());
    return result::Success;
}

int32_t Sm2CipherLength(int32_t plainLength)
{
    // Each started plain chunk adds one overhead; a negative length counts as 0. For example, a
    // length of one full chunk plus 1 byte adds two overheads.
    return std::max(plainLength, 0) + kSm2CipherOverhead * Chunks(plainLength, kSm2PlainChunk);
}

namespace {

// A cipher text's chunks: how many, and the length of the last one.
struct CipherChunks {
    int32_t count;
    int32_t last;
};

CipherChunks ChunksOfCipher(int32_t cipherLength)
{
    const int32_t count = Chunks(cipherLength, kSm2CipherChunk);
    // The last chunk is what remains after the full ones; for example, a length of 2 ×
    // kSm2CipherChunk + 5 gives count 3 and last 5.
    return {count, count == 0 ? 0 : cipherLength - kSm2CipherChunk * (count - 1)};
}

}  // namespace

int32_t Sm2PlainLength(int32_t cipherLength)
{
    const CipherChunks chunks = ChunksOfCipher(cipherLength);
    if (chunks.count == 0)
        return 0;
    // Full chunks each give kSm2PlainChunk bytes; the last gives its length less the overhead,
    // floored at 0.
    return kSm2PlainChunk * (chunks.count - 1) + std::max(chunks.last - kSm2CipherOverhead, 0);
}

bool Sm2LastChunkShort(int32_t cipherLength)
{
    const CipherChunks chunks = ChunksOfCipher(cipherLength);
    // A last chunk too short to hold the overhead is reported only when it follows at least one
    // other chunk.
    return chunks.count > 1 && chunks.last < kSm2CipherOverhead;
}

void CheckSm2Encryption(int32_t plainLength, size_t inSize, size_t outSize)
{
    // A non-positive length needs no arrays, so nothing is tested.
    if (plainLength <= 0)
        return;
    // The chunk limit is tested first, then the input size, then the output size against
    // Sm2CipherLength.
    Require(Chunks(plainLength, kSm2PlainChunk) <= kSm2MostChunks, "SM2: more than 145 chunks in one call");
    Require(inSize >= static_cast<size_t>(plainLength), "SM2: input array shorter than its length");
    Require(outSize >= static_cast<size_t>(Sm2CipherLength(plainLength)), "SM2: output array too small");
}

void CheckSm2Decryption(int32_t cipherLength, size_t inSize, size_t outSize)
{
    if (cipherLength <= 0)
        return;
    Require(Chunks(cipherLength, kSm2CipherChunk) <= kSm2MostChunks, "SM2: more than 145 chunks in one call");
    Require(inSize >= static_cast<size_t>(cipherLength), "SM2: input array shorter than its length");
    Require(outSize >= static_cast<size_t>(Sm2PlainLength(cipherLength)), "SM2: output array too small");
}

namespace {

// The walk both directions share: chunks of up to inChunk input bytes, their
// outputs outStride apart; outCount(m) the output bytes of a chunk of m.
template <typename OutCount, typename SendChunk>
ResultCode WalkChunks(std::span<const uint8_t> in, int32_t count, std::span<uint8_t> out, int32_t inChunk,
                      int32_t outStride, OutCount&& outCount, SendChunk&& sendChunk)
{
    // remaining drops by a full inChunk even after a short last chunk, which ends the loop once it
    // reaches 0 or below.
    int32_t remaining = count;
    size_t inputOffset = 0;
    size_t outputOffset = 0;
    while (remaining > 0) {
        const auto m = static_cast<size_t>(std::min(remaining, inChunk));
        // Each chunk is copied into a fresh 226-position buffer, so the command sees exactly m
        // bytes and the output starts zeroed.
        ChunkBuffer input{};
        ChunkBuffer output{};
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(inputOffset), m, input.begin());
        const ResultCode code = sendChunk(std::span<const uint8_t>(input).first(m), std::span<uint8_t>(output));
        // Chunk i's output area starts at i × outStride and spans outCount(m) bytes.
        const std::span<uint8_t> place = out.subspan(outputOffset, outCount(m));
        if (code != result::Success) {
            // On failure only the failed chunk's output area is zeroed; earlier chunks keep their
            // results and later areas are left untouched.
            std::fill(place.begin(), place.end(), 0);
            return code;
        }
        std::copy_n(output.begin(), place.size(), place.begin());
        remaining -= inChunk;
        inputOffset += static_cast<size_t>(inChunk);
        outputOffset += static_cast<size_t>(outStride);
    }
    return result::Success;
}

}  // namespace

ResultCode EncryptChunks(const std::string& Path, std::span<const uint8_t> in, int32_t count, std::span<uint8_t> out)
{
    // Encryption reads kSm2PlainChunk plain bytes per chunk and places each cipher kSm2CipherChunk
    // apart.
    return WalkChunks(
        in, count, out, kSm2PlainChunk, kSm2CipherChunk, [](size_t m) { return m + kSm2CipherOverhead; },
        [&](std::span<const uint8_t> plain, std::span<uint8_t> cipher) {
            return Sm2EncryptChunk(Path, plain, cipher);
        });
}

ResultCode DecryptChunks(const std::string& Path, const Sm2PinField& pin, std::span<const uint8_t> in, int32_t count,
                         std::span<uint8_t> out)
{
    // Decryption mirrors encryption: cipher chunks in, plain outputs placed kSm2PlainChunk apart.
    return WalkChunks(
        in, count, out, kSm2CipherChunk, kSm2PlainChunk,
        [](size_t m) { return m > kSm2CipherOverhead ? m - kSm2CipherOverhead : 0; },  // none for 97 bytes or fewer
        [&](std::span<const uint8_t> cipher, std::span<uint8_t> plain) {
            return Sm2DecryptChunk(Path, pin, cipher, plain);
        });
}

}  // namespace keylib
