#include <keysim/model/Sm2Crypto.h>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <memory>

namespace keysim::sm2 {
namespace {

template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const { Free(p); }
};

using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using BigNum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;
using AsnType = std::unique_ptr<ASN1_TYPE, Deleter<ASN1_TYPE_free>>;

void FreeSequence(ASN1_SEQUENCE_ANY* sequence) { sk_ASN1_TYPE_pop_free(sequence, ASN1_TYPE_free); }
using Sequence = std::unique_ptr<ASN1_SEQUENCE_ANY, Deleter<FreeSequence>>;

void FreeDer(unsigned char* der) { OPENSSL_free(der); }
using DerBytes = std::unique_ptr<unsigned char, Deleter<FreeDer>>;

BigNum ToBigNum(std::span<const uint8_t> bytes)
{
    return BigNum(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

bool ToScalar(const BIGNUM* value, Scalar& scalar)
{
    return value && !BN_is_negative(value) &&
           BN_bn2binpad(value, scalar.data(), static_cast<int>(scalar.size())) == static_cast<int>(scalar.size());
}

std::array<uint8_t, kPointLength> EncodedPoint(const Scalar& x, const Scalar& y)
{
    std::array<uint8_t, kPointLength> point{};
    point[0] = kUncompressedPoint;
    std::copy(x.begin(), x.end(), point.begin() + 1);
    std::copy(y.begin(), y.end(), point.begin() + 1 + x.size());
    return point;
}

// The pair as an OpenSSL key of type "SM2" on its own curve.
PKey ToKey(const KeyPair& pair)
{
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    const BigNum privateKey = ToBigNum(pair.privateKey);
    const auto point = EncodedPoint(pair.x, pair.y);
    if (!builder || !privateKey ||
        !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, privateKey.get()))
        return nullptr;
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) <= 0)
        return nullptr;
    return PKey(key);
}

bool BigNumParam(const EVP_PKEY* key, const char* name, Scalar& scalar)
{
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) <= 0)
        return false;
    const BigNum owned(value);
    return ToScalar(owned.get(), scalar);
}

using Crypt = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);
using CryptInit = int (*)(EVP_PKEY_CTX*);

std::optional<std::vector<uint8_t>> Run(const KeyPair& pair, CryptInit init, Crypt crypt,
                                        std::span<const uint8_t> input)
{
    const PKey key = ToKey(pair);
    if (!key)
        return std::nullopt;
    const PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    size_t length = 0;
    if (!context || init(context.get()) <= 0 || crypt(context.get(), nullptr, &length, input.data(), input.size()) <= 0)
        return std::nullopt;
    std::vector<uint8_t> output(length);
    if (crypt(context.get(), output.data(), &length, input.data(), input.size()) <= 0)
        return std::nullopt;
    output.resize(length);
    return output;
}

bool Append(ASN1_SEQUENCE_ANY* sequence, int type, void* value)
{
    AsnType element(ASN1_TYPE_new());
    if (!element || !value)
        return false;
    ASN1_TYPE_set(element.get(), type, value);
    if (sk_ASN1_TYPE_push(sequence, element.get()) <= 0)
        return false;
    element.release();
    return true;
}

bool AppendInteger(ASN1_SEQUENCE_ANY* sequence, std::span<const uint8_t> bytes)
{
    const BigNum value = ToBigNum(bytes);
    ASN1_INTEGER* integer = value ? BN_to_ASN1_INTEGER(value.get(), nullptr) : nullptr;
    if (Append(sequence, V_ASN1_INTEGER, integer))
        return true;
    ASN1_INTEGER_free(integer);
    return false;
}

bool AppendOctets(ASN1_SEQUENCE_ANY* sequence, std::span<const uint8_t> bytes)
{
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    if (octets && ASN1_OCTET_STRING_set(octets, bytes.data(), static_cast<int>(bytes.size())) &&
        Append(sequence, V_ASN1_OCTET_STRING, octets))
        return true;
    ASN1_OCTET_STRING_free(octets);
    return false;
}

const ASN1_TYPE* Element(const ASN1_SEQUENCE_ANY* sequence, int index, int type)
{
    const ASN1_TYPE* element = sk_ASN1_TYPE_value(sequence, index);
    return element && ASN1_TYPE_get(element) == type ? element : nullptr;
}

bool IntegerScalar(const ASN1_TYPE* element, Scalar& scalar)
{
    const BigNum value(ASN1_INTEGER_to_BN(element->value.integer, nullptr));
    return ToScalar(value.get(), scalar);
}

}  // namespace

std::optional<KeyPair> GenerateKeyPair()
{
    const PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
    EVP_PKEY* generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 || EVP_PKEY_generate(context.get(), &generated) <= 0)
        return std::nullopt;
    const PKey key(generated);
    KeyPair pair;
    if (!BigNumParam(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, pair.privateKey) ||
        !BigNumParam(key.get(), OSSL_PKEY_PARAM_EC_PUB_X, pair.x) ||
        !BigNumParam(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, pair.y))
        return std::nullopt;
    return pair;
}

bool IsMatchingPair(const KeyPair& pair)
{
    const PKey key = ToKey(pair);
    if (!key)
        return false;
    const PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // The full check: the point on the curve, the scalar in range, the point its multiple.
    return context && EVP_PKEY_check(context.get()) == 1;
}

std::optional<std::vector<uint8_t>> Encrypt(const KeyPair& pair, std::span<const uint8_t> plain)
{
    const auto der = Run(pair, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, plain);
    return der ? DerToRaw(*der) : std::nullopt;
}

std::optional<std::vector<uint8_t>> Decrypt(const KeyPair& pair, std::span<const uint8_t> cipher)
{
    const auto der = RawToDer(cipher);
    return der ? Run(pair, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, *der) : std::nullopt;
}

std::optional<std::vector<uint8_t>> RawToDer(std::span<const uint8_t> raw)
{
    if (raw.size() < kCipherOverhead || raw[0] != kUncompressedPoint)
        return std::nullopt;
    const Sequence sequence(sk_ASN1_TYPE_new_null());
    if (!sequence || !AppendInteger(sequence.get(), raw.subspan(1, 32)) ||
        !AppendInteger(sequence.get(), raw.subspan(33, 32)) ||
        !AppendOctets(sequence.get(), raw.subspan(kPointLength, kHashLength)) ||
        !AppendOctets(sequence.get(), raw.subspan(kCipherOverhead)))
        return std::nullopt;
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_SEQUENCE_ANY(sequence.get(), &der);
    const DerBytes owned(der);
    if (length <= 0)
        return std::nullopt;
    return std::vector<uint8_t>(der, der + length);
}

std::optional<std::vector<uint8_t>> DerToRaw(std::span<const uint8_t> der)
{
    const unsigned char* read = der.data();
    const Sequence sequence(d2i_ASN1_SEQUENCE_ANY(nullptr, &read, static_cast<long>(der.size())));
    if (!sequence || read != der.data() + der.size() || sk_ASN1_TYPE_num(sequence.get()) != 4)
        return std::nullopt;
    const ASN1_TYPE* x = Element(sequence.get(), 0, V_ASN1_INTEGER);
    const ASN1_TYPE* y = Element(sequence.get(), 1, V_ASN1_INTEGER);
    const ASN1_TYPE* hash = Element(sequence.get(), 2, V_ASN1_OCTET_STRING);
    const ASN1_TYPE* text = Element(sequence.get(), 3, V_ASN1_OCTET_STRING);
    Scalar xBytes{};
    Scalar yBytes{};
    if (!x || !y || !hash || !text || !IntegerScalar(x, xBytes) || !IntegerScalar(y, yBytes) ||
        ASN1_STRING_length(hash->value.octet_string) != static_cast<int>(kHashLength))
        return std::nullopt;
    const auto point = EncodedPoint(xBytes, yBytes);
    std::vector<uint8_t> raw(point.begin(), point.end());
    const unsigned char* hashBytes = ASN1_STRING_get0_data(hash->value.octet_string);
    raw.insert(raw.end(), hashBytes, hashBytes + kHashLength);
    const unsigned char* textBytes = ASN1_STRING_get0_data(text->value.octet_string);
    raw.insert(raw.end(), textBytes, textBytes + ASN1_STRING_length(text->value.octet_string));
    return raw;
}

}  // namespace keysim::sm2
