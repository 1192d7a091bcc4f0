// The identity commands: version, IDs, chip ID and the reset.
#include <keyclient/Lumo.h>
#include <protocol/LumoProtocol.h>

#include <cstring>

namespace keyclient {

namespace {

namespace cmd = protocol::cmd;

}  // namespace

// answer[0] is the key's status byte, and any nonzero value is a refused reset.
int Lumo::ReSet(const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::ReSet, 2, answer, 1, keyPath);  // the command and one zero byte
    if (code != kOk)
        return code;
    return answer[0] == 0 ? kOk : kResetRefused;
}

int Lumo::GetChipID(ChipIdText& chipId, const KeyPathBuffer& keyPath)
{
    uint8_t chip[16] = {};
    CommandBuffer answer{};
    // The answer is one marker byte and then 16 chip bytes. On any failure chip stays zero, and
    // chipId is still written from those zeros.
    int result = RawCommand(cmd::GetChipId, 1, answer, 17, keyPath);
    if (result == kOk && answer[0] != protocol::kMarkerOk)
        result = kBadChipMarker;
    if (result == kOk)
        std::memcpy(chip, answer + 1, sizeof chip);
    std::memset(chipId, 0, kChipIdTextSize);
    BytesToHex(chip, sizeof chip, chipId, kChipIdTextSize);
    return result;
}

int Lumo::NT_GetIDVersion(int16_t& Version, const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::GetIdVersion, 1, answer, 1, keyPath);
    // Version is left unchanged when the command fails.
    if (code == kOk)
        Version = answer[0];
    return code;
}

int Lumo::GetID(int32_t& id_1, int32_t& id_2, const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::GetId, 1, answer, 8, keyPath);
    if (code != kOk)
        return code;
    // Each ID is four big-endian bytes: 00 00 01 02 gives 258.
    const auto bigEndian = [&answer](int at) {
        const uint32_t value = static_cast<uint32_t>(answer[at]) << 24 | static_cast<uint32_t>(answer[at + 1]) << 16 |
                               static_cast<uint32_t>(answer[at + 2]) << 8 | static_cast<uint32_t>(answer[at + 3]);
        return static_cast<int32_t>(value);
    };
    id_1 = bigEndian(0);
    id_2 = bigEndian(4);
    return kOk;
}

}  // namespace keyclient
