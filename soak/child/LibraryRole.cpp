// The key library: chunked transfers of the process's own regions read back, SM2
// in chunks, the chip ID.
#include "Roles.h"

#include <keylib/Lumo.h>

namespace soak {
namespace {

const std::string kFreshPassword = "FFFFFFFF";  // both halves of a fresh key's passwords
const std::string kFreshPin = "123456";
constexpr int16_t kMemoryRegion = 120;    // 4 regions in the 496 bytes of user memory
constexpr int32_t kEepromRegion = 1000;   // 500 bytes used of each, 3 chunks
constexpr int16_t kVariableRegion = 256;  // 250 bytes used of each, 2 chunks
constexpr int16_t kSm2Plain = 200;        // 2 encryption chunks, 2 decryption chunks
// Room for the cipher of 200 plain bytes: 200 + 2 * 97 = 394 bytes, the length passed to
// SM2_DecBuf.
constexpr int16_t kSm2Cipher = kSm2Plain + 2 * 97;

// Drives the key library on this process's own key. Each step writes into this process's own
// region (chosen by slot) or queries the key, so processes that share a key never change each
// other's data.
class LibraryRole : public Role {
public:
    explicit LibraryRole(const SoakSetting& setting) : setting_(setting) {}

    void Run(int operation, Checks& checks) override
    {
        // The path is looked up once, on the first operation, and reused by every later step.
        if (path_.empty())
            checks.ExpectOk(lumo_.FindPort(static_cast<int16_t>(setting_.key), path_), operation, "FindPort");
        // Five steps repeat; for example, operation 12 gives 12 % 5 = 2, which runs Variables.
        switch (operation % 5) {
        case 0: return UserMemory(operation, checks);
        case 1: return Eeprom(operation, checks);
        case 2: return Variables(operation, checks);
        case 3: return Sm2(operation, checks);
        default: return ChipId(operation, checks);
        }
    }

private:
    // Writes a fresh pattern of length bytes with write, reads it back with read:
    // both 0 and the bytes the same.
    template <typename Write, typename Read>
    void WriteAndReadBack(int operation, Checks& checks, size_t length, Write write, Read read,
                          const char* const (&names)[3])
    {
        // The bytes depend on both operation and slot, so a read that returns an earlier
        // operation's or another process's bytes fails the comparison.
        const std::vector<uint8_t> data = Pattern(length, operation, setting_.slot);
        std::vector<uint8_t> back(length);
        // The read and the comparison run even when the write failed, so one bad step can count up
        // to three failures.
        checks.ExpectOk(write(data), operation, names[0]);
        checks.ExpectOk(read(back), operation, names[1]);
        checks.Expect(back == data, operation, names[2]);
    }

    void UserMemory(int operation, Checks& checks)
    {
        // Regions are 120 bytes apart; for example, slot 5 has region 2 and uses bytes 240 to 359.
        const auto address = static_cast<int16_t>(setting_.region * kMemoryRegion);
        WriteAndReadBack(
            operation, checks, kMemoryRegion,
            [&](const auto& data) {
                return lumo_.QWriteEx(data, address, kMemoryRegion, kFreshPassword, kFreshPassword, path_);
            },
            [&](auto& back) {
                return lumo_.QReadEx(back, address, kMemoryRegion, kFreshPassword, kFreshPassword, path_);
            },
            {"QWriteEx", "QReadEx", "QReadEx read back other bytes"});
    }

    void Eeprom(int operation, Checks& checks)
    {
        constexpr int32_t length = 500;
        // Regions are 1000 bytes apart with 500 used; for example, region 3 writes addresses 3000
        // to 3499.
        const int32_t address = setting_.region * kEepromRegion;
        WriteAndReadBack(
            operation, checks, length,
            [&](const auto& data) {
                return lumo_.WriteEprom(data, address, length, kFreshPassword, kFreshPassword, path_);
            },
            [&](auto& back) { return lumo_.ReadEprom(back, address, length, kFreshPassword, kFreshPassword, path_); },
            {"WriteEprom", "ReadEprom", "ReadEprom read back other bytes"});
    }

    void Variables(int operation, Checks& checks)
    {
        constexpr int16_t length = 250;
        // Regions are 256 positions apart with 250 used; for example, region 1 writes positions
        // 256 to 505.
        const auto position = static_cast<int16_t>(setting_.region * kVariableRegion);
        WriteAndReadBack(
            operation, checks, length, [&](const auto& data) { return lumo_.SetVar(data, position, length, path_); },
            [&](auto& back) { return lumo_.GetVar(back, position, length, path_); },
            {"SetVar", "GetVar", "GetVar read back other bytes"});
    }

    void Sm2(int operation, Checks& checks)
    {
        std::vector<uint8_t> plain = Pattern(kSm2Plain, operation, setting_.slot);
        std::vector<uint8_t> cipher(kSm2Cipher);
        std::vector<uint8_t> back(kSm2Plain);
        // Encrypts the pattern with the key's pair and decrypts it with the fresh PIN. The whole
        // 394-byte cipher buffer is passed to decryption.
        checks.ExpectOk(lumo_.SM2_EncBuf(plain, cipher, kSm2Plain, path_), operation, "SM2_EncBuf");
        checks.ExpectOk(lumo_.SM2_DecBuf(cipher, back, kSm2Cipher, kFreshPin, path_), operation, "SM2_DecBuf");
        checks.Expect(back == plain, operation, "SM2_DecBuf gave other bytes");
    }

    void ChipId(int operation, Checks& checks)
    {
        std::string chipId;
        checks.ExpectOk(lumo_.GetChipID(chipId, path_), operation, "GetChipID");
        // Checked against the chip ID the test handed in for this process's key.
        checks.Expect(chipId == setting_.chipIds[setting_.key], operation, "GetChipID gave another chip ID");
    }

    SoakSetting setting_;
    keylib::Lumo lumo_;
    std::string path_;
};

}  // namespace

std::unique_ptr<Role> MakeLibraryRole(const SoakSetting& setting) { return std::make_unique<LibraryRole>(setting); }

}  // namespace soak
