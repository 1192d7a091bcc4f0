// Writes update files, valid ones for a given simulated key and
// broken ones for the reader's failure cases. Not part of the program.
#pragma once

#include <keysim/model/KeyState.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace keysim::tools {

// The fields of one update file, in file order. The texts are written into
// their fields (33 and 17 bytes) and zero-filled; a text of the field's full
// width or more fills it without a NUL. binData is written as it stands when
// binLength is below 0x8000 (a file made for a truncation test may give fewer
// bytes than binLength); areas shorter than their field are zero-filled.
struct UpdateFileContent {
    std::array<uint8_t, 16> magic = {'q', 'z', 'b', 'i', 'n', 'a', 'u', 't', 'h', 'd', 'a', 't', 'a', 0, 0, 0};
    std::string chipIdText;
    std::string verfCodeText;
    std::array<uint8_t, 16> newKeyData{};
    uint16_t binLength = 0;
    std::vector<uint8_t> binData;
    std::array<uint8_t, 16> idData{};
    std::vector<uint8_t> area0;
    std::vector<uint8_t> area3;
    std::vector<uint8_t> area2;
};

// A valid file for the simulated key `key`: its chip ID, the verification code of
// its current download key, a BIN of binSize bytes (binSize >= 0x8000: none) and
// ID, area and download-key bytes that differ from field to field (from seed).
UpdateFileContent ContentForKey(const keysim::KeyState& key, size_t binSize, uint32_t seed = 1);

// Deterministic, non-repeating test bytes.
std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed);

std::vector<uint8_t> SerializeUpdateFile(const UpdateFileContent& content);
// Throws std::runtime_error when the file cannot be written.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteUpdateFile(const std::string& path, const UpdateFileContent& content);

// Field offsets of a file that carries n BIN bytes.
struct FieldOffsets {
    size_t magic, chipIdText, verfCodeText, newKeyData, binLength, binData, idData, area0, area3, area2, end;
};
FieldOffsets OffsetsFor(size_t binBytes);

}  // namespace keysim::tools
