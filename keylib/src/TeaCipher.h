// The Tiny Encryption Algorithm (TEA) as published: 8-byte blocks, a 16-byte
// key, delta 0x9E3779B9, 32 cycles. Blocks and keys are bytes: word v0 = bytes
// 0-3 and v1 = bytes 4-7, key words k0-k3 = bytes 0-3, 4-7, 8-11, 12-15, each
// little-endian (byte 0 the least significant). Bytes go into and out of words
// through the rotations of WordArithmetic.h, with the caller's carry word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keylib {

struct TeaWords {
    uint32_t v0 = 0;
    uint32_t v1 = 0;
};

struct TeaKeyWords {
    uint32_t k0 = 0;
    uint32_t k1 = 0;
    uint32_t k2 = 0;
    uint32_t k3 = 0;
};

// v0, v1 from elements 0-7 (also k0, k1 from a key array's elements 0-7).
// Elements outside the array raise std::out_of_range.
TeaWords BytesToWords(const std::vector<uint8_t>& bytes, int32_t& carry);

// k2, k3 from elements 8-15 of a key array.
void KeyBytesToWords(const std::vector<uint8_t>& KeyBuf, TeaKeyWords& key, int32_t& carry);

// k0-k3 from the key text's hex digit pairs: key byte i from characters 2i + 1
// and 2i + 2, missing bytes 0. Characters 33 and 34 are read and not used; a
// text of 35 characters or more raises std::out_of_range.
TeaKeyWords HexKeyToWords(const std::string& Key, int32_t& carry);

// Elements 0-7 of outb from v0, v1, written in order; an element outside the
// array raises std::out_of_range and the elements before it keep their values.
void WordsToBytes(TeaWords words, std::vector<uint8_t>& outb, int32_t& carry);

TeaWords TeaEncryptBlock(TeaWords v, const TeaKeyWords& k);
TeaWords TeaDecryptBlock(TeaWords v, const TeaKeyWords& k);

}  // namespace keylib
