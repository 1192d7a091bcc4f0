// The SM2 methods of Lumo: text forms in and out, one hold of "ex_sim" around
// every command or chunked walk. Arguments the arrays cannot carry are refused
// with std::out_of_range before the semaphore is taken.
#include <keylib/Lumo.h>

#include "core/HexText.h"
#include "core/KeySemaphore.h"
#include "src/Sm2Commands.h"

#include <platform/ansi.h>

#include <stdexcept>
#include <vector>

namespace keylib {
namespace {

// The first 32 elements of a key text read as hex; fewer are refused.
Sm2Scalar ScalarFromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    HexToBytes(text, bytes);
    if (bytes.size() < Sm2Scalar{}.size())
        throw std::out_of_range("SM2 key text of fewer than 32 elements");
    Sm2Scalar scalar{};
    std::copy_n(bytes.begin(), scalar.size(), scalar.begin());
    return scalar;
}

std::string HexOf(const Sm2Scalar& scalar) { return BytesToHex(scalar, static_cast<int32_t>(scalar.size())); }

// Bytes read back as text from the ANSI code page, every NUL kept.
std::string TextKeepingNuls(std::span<const uint8_t> bytes)
{
    return platform::ansi::FromAnsi(std::string(bytes.begin(), bytes.end()));
}

// Half a length, a half rounded to the even neighbour.
int32_t HalfToEven(int32_t length)
{
    const int32_t half = length / 2;
    return length % 2 == 1 && half % 2 == 1 ? half + 1 : half;
}

}  // namespace

ResultCode Lumo::QZ_GenKeyPair(std::string& PriKey, std::string& PubKeyX, std::string& PubKeyY,
                               const std::string& InPath)
{
    Sm2KeyPairBytes pair;
    const ResultCode code = UnderKeySemaphore([&] { return GenSm2KeyPairRaw(InPath, pair); });
    PriKey = HexOf(pair.privateKey);
    PubKeyX = HexOf(pair.x);
    PubKeyY = HexOf(pair.y);
    return code;
}

ResultCode Lumo::Set_SM2_KeyPair(const std::string& PriKey, const std::string& PubKeyX, const std::string& PubKeyY,
                                 const std::string& SM2_UserName, const std::string& InPath)
{
    const Sm2KeyPairBytes pair{ScalarFromHex(PriKey), ScalarFromHex(PubKeyX), ScalarFromHex(PubKeyY)};
    const Sm2UserNameField name = AnsiField<80>(SM2_UserName);
    return UnderKeySemaphore([&] { return SetSm2KeyPairRaw(InPath, pair, name); });
}

ResultCode Lumo::Get_SM2_PubKey(std::string& PubKeyX, std::string& PubKeyY, std::string& sm2UserName,
                                const std::string& InPath)
{
    Sm2Scalar x{};
    Sm2Scalar y{};
    Sm2UserNameField name{};
    const ResultCode code = UnderKeySemaphore([&] { return GetSm2PubKeyRaw(InPath, x, y, name); });
    PubKeyX = HexOf(x);
    PubKeyY = HexOf(y);
    sm2UserName = TextKeepingNuls(name);
    return code;
}

ResultCode Lumo::SM2_EncBuf(std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, int16_t Inlen,
                            const std::string& InPath)
{
    CheckSm2Encryption(Inlen, InBuf.size(), OutBuf.size());
    return UnderKeySemaphore([&] { return EncryptChunks(InPath, InBuf, Inlen, OutBuf); });
}

ResultCode Lumo::SM2_DecBuf(std::vector<uint8_t>& InBuf, std::vector<uint8_t>& OutBuf, int16_t Inlen,
                            const std::string& pin, const std::string& InPath)
{
    CheckSm2Decryption(Inlen, InBuf.size(), OutBuf.size());
    const Sm2PinField pinField = AnsiField<16>(pin);
    return UnderKeySemaphore([&] { return DecryptChunks(InPath, pinField, InBuf, Inlen, OutBuf); });
}

ResultCode Lumo::SM2_EncString(const std::string& InString, std::string& OutString, const std::string& InPath)
{
    std::string message = platform::ansi::ToAnsi(StringFromBuffer(InString));
    message.push_back('\0');
    const auto n = static_cast<int32_t>(message.size());
    std::vector<uint8_t> output(static_cast<size_t>(Sm2CipherLength(n)), 0);
    CheckSm2Encryption(n, message.size(), output.size());
    const std::span<const uint8_t> plain(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    const ResultCode code = UnderKeySemaphore([&] { return EncryptChunks(InPath, plain, n, output); });
    OutString = BytesToHex(output, static_cast<int32_t>(output.size()));
    return code;
}

ResultCode Lumo::SM2_DecString(const std::string& InString, std::string& OutString, const std::string& pin,
                               const std::string& InPath)
{
    std::vector<uint8_t> cipher;
    HexToBytes(InString, cipher);
    // The cipher bytes counted from the text's ANSI length, as the key's texts are measured.
    const int32_t n = HalfToEven(static_cast<int32_t>(platform::ansi::AnsiLength(InString)));
    if (n < kSm2CipherOverhead)
        throw std::out_of_range("SM2 cipher text of fewer than 97 bytes");
    // A double-byte character counts two ANSI bytes but is one digit: the count then
    // passes the bytes the text holds.
    if (static_cast<size_t>(n) > cipher.size())
        throw std::out_of_range("SM2 cipher text with characters outside the hex digits");
    if (Sm2LastChunkShort(n))
        throw std::out_of_range("SM2 cipher text whose last chunk is shorter than 97 bytes");
    std::vector<uint8_t> output(static_cast<size_t>(Sm2PlainLength(n)), 0);
    CheckSm2Decryption(n, cipher.size(), output.size());
    const Sm2PinField pinField = AnsiField<16>(pin);
    const ResultCode code = UnderKeySemaphore([&] { return DecryptChunks(InPath, pinField, cipher, n, output); });
    OutString = TextKeepingNuls(output);
    return code;
}

ResultCode Lumo::QzSetPin(const std::string& old_pin, const std::string& new_pin, const std::string& Path)
{
    const Sm2PinField oldField = AnsiField<16>(old_pin);
    const Sm2PinField newField = AnsiField<16>(new_pin);
    return UnderKeySemaphore([&] { return SetPinRaw(Path, oldField, newField); });
}

}  // namespace keylib
