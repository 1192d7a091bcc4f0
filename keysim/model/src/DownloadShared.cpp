// What the download family and the client family share.
#include "DownloadShared.h"

#include <keysim/model/ClientCommands.h>
#include <keysim/model/CommandTable.h>
#include <keysim/model/KeyState.h>

namespace keysim {
namespace {

uint64_t Mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

uint64_t Digest(uint64_t salt, const std::array<uint8_t, 16>& chipId, const std::vector<uint8_t>& bytes)
{
    uint64_t h = Mix(salt);
    for (uint8_t b : chipId)
        h = Mix(h ^ b);
    h = Mix(h ^ 0xA5A5A5A5A5A5A5A5ull);
    for (uint8_t b : bytes)
        h = Mix(h + b);
    return Mix(h ^ bytes.size());
}

std::array<uint8_t, 8> BigEndian(uint64_t value)
{
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    return bytes;
}

std::vector<uint8_t> DownloadKeyField(const KeyState& state)
{
    std::vector<uint8_t> field = state.downloadKey;
    field.resize(kDownloadKeyField, 0xFF);
    return field;
}

bool RefuseUnlessOpen(const KeyState& state, Answer& answer)
{
    if (state.open)
        return false;
    answer.SetStatus(client_status::kNotOpen);
    return true;
}

}  // namespace keysim
