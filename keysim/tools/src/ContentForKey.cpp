// Update files made for one simulated key.
#include <keysim/tools/UpdateFileWriter.h>

#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>

#include <algorithm>

namespace keysim::tools {

namespace {

// Fills the whole array, because PatternBytes returns exactly N bytes for a count of N.
template <size_t N> std::array<uint8_t, N> PatternArray(uint32_t seed)
{
    std::array<uint8_t, N> bytes{};
    const std::vector<uint8_t> pattern = PatternBytes(N, seed);
    std::copy(pattern.begin(), pattern.end(), bytes.begin());
    return bytes;
}

}  // namespace

UpdateFileContent ContentForKey(const keysim::KeyState& key, size_t binSize, uint32_t seed)
{
    UpdateFileContent content;
    content.chipIdText = keysim::ToHex(key.chipId);
    content.verfCodeText = keysim::ToHex(keysim::VerificationCode(key));
    // Each field gets its own seed, seed*16 plus 1 to 6, so no two fields repeat each other; seed
    // 1 gives seeds 17 to 22.
    content.newKeyData = PatternArray<16>(seed * 16 + 1);
    // A binSize of 0x8000 or more stores the length 0x8000 and leaves binData empty, so no BIN
    // bytes are written; binSize 100 gives 100 pattern bytes.
    if (binSize >= 0x8000) {
        content.binLength = 0x8000;
    } else {
        content.binLength = static_cast<uint16_t>(binSize);
        content.binData = PatternBytes(binSize, seed * 16 + 2);
    }
    content.idData = PatternArray<16>(seed * 16 + 3);
    content.area0 = PatternBytes(2048, seed * 16 + 4);
    content.area3 = PatternBytes(28672, seed * 16 + 5);
    content.area2 = PatternBytes(2048, seed * 16 + 6);
    return content;
}

}  // namespace keysim::tools
