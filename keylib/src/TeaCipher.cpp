/*
 * Turns 8-byte blocks and key texts into the words TEA works on, runs its 32 cycles either way,
 * and turns the words back into bytes. HexKeyToWords checks the key text's length and reads its
 * hex pairs into a 17-element array. It takes k0 and k1 from that array through BytesToWords and
 * k2 and k3 through KeyBytesToWords. Every byte moved into or out of a word goes through the
 * WordArithmetic rotations, which change the caller's carry.
 */
#include "src/TeaCipher.h"

#include "core/HexText.h"
#include "src/WordArithmetic.h"

#include <stdexcept>

namespace keylib {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 32;
constexpr int32_t kLongestKeyText = 34;  // 17 digit pairs; the 17th is not used
constexpr size_t kKeyBytes = 16;

// The word of elements first to first + 3, little-endian: byte j rotated left by 8j bits.
uint32_t PackWord(const std::vector<uint8_t>& bytes, size_t first, int32_t& carry)
{
    // Example: elements 01 02 03 04 give 0x04030201. A byte rotated left by at most 24 bits never
    // wraps, so each rotation acts as a shift and the four ORed values never overlap.
    uint32_t word = 0;
    for (int32_t j = 0; j < 4; ++j)
        word |= RotateLeft32(bytes.at(first + static_cast<size_t>(j)), 8 * j, carry);
    return word;
}

// Byte j of a word: the low 8 bits of the word rotated right by 8j bits.
void UnpackWord(uint32_t word, std::vector<uint8_t>& bytes, size_t first, int32_t& carry)
{
    // Example: 0x04030201 rotated right by 16 bits has the low byte 03, which goes to element
    // first + 2.
    for (int32_t j = 0; j < 4; ++j)
        bytes.at(first + static_cast<size_t>(j)) = static_cast<uint8_t>(RotateRight32(word, 8 * j, carry) & 0xFFu);
}

uint32_t Mix(uint32_t word, uint32_t sum, uint32_t left, uint32_t right)
{
    return AddU32(ShiftLeftU32(word, 4), left) ^ AddU32(word, sum) ^ AddU32(ShiftRightU32(word, 5), right);
}

}  // namespace

TeaWords BytesToWords(const std::vector<uint8_t>& bytes, int32_t& carry)
{
    return {PackWord(bytes, 0, carry), PackWord(bytes, 4, carry)};
}

void KeyBytesToWords(const std::vector<uint8_t>& KeyBuf, TeaKeyWords& key, int32_t& carry)
{
    key.k2 = PackWord(KeyBuf, 8, carry);
    key.k3 = PackWord(KeyBuf, 12, carry);
}

TeaKeyWords HexKeyToWords(const std::string& Key, int32_t& carry)
{
    if (CharacterCount(Key) > kLongestKeyText)
        throw std::out_of_range("key text of 35 characters or more");
    std::vector<uint8_t> entries;
    HexToBytes(Key, entries);
    entries.resize(kKeyBytes + 1, 0);  // a shorter text leaves the missing key bytes 0
    const TeaWords low = BytesToWords(entries, carry);
    TeaKeyWords key{low.v0, low.v1, 0, 0};
    KeyBytesToWords(entries, key, carry);
    return key;
}

void WordsToBytes(TeaWords words, std::vector<uint8_t>& outb, int32_t& carry)
{
    UnpackWord(words.v0, outb, 0, carry);
    UnpackWord(words.v1, outb, 4, carry);
}

TeaWords TeaEncryptBlock(TeaWords v, const TeaKeyWords& k)
{
    uint32_t sum = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        sum = AddU32(sum, kDelta);
        v.v0 = AddU32(v.v0, Mix(v.v1, sum, k.k0, k.k1));
        v.v1 = AddU32(v.v1, Mix(v.v0, sum, k.k2, k.k3));
    }
    return v;
}

TeaWords TeaDecryptBlock(TeaWords v, const TeaKeyWords& k)
{
    // Starts at the sum that encryption ends with, 32 times delta modulo 2^32, so each cycle here
    // uses the sum of the matching encryption cycle, taken in reverse order.
    uint32_t sum = kDelta * static_cast<uint32_t>(kCycles);
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // v1 is undone first because encryption changed it last, using the v0 that had already
        // been updated.
        v.v1 = SubU32(v.v1, Mix(v.v0, sum, k.k2, k.k3));
        v.v0 = SubU32(v.v0, Mix(v.v1, sum, k.k0, k.k1));
        sum = SubU32(sum, kDelta);
    }
    return v;
}

}  // namespace keylib
