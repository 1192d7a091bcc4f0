// The large EEPROM: chunks and their address fields on the wire, the password
// text fields, refusals that end a walk, and the password commands.
#include <keysim/model/RegisterEpromCommands.h>
#include <keysim/testing/SimulatedKeys.h>

#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::Bytes;
using keysim::testing::Concat;
using keysim::testing::Fill;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;

// Eight 'F' characters: the password pair the simulated EEPROM accepts before any password command
// changes it.
const std::string kFactory = "FFFFFFFF";

// Byte i is seed + 7 * i, wrapping at 256, so neighbouring bytes differ and misplaced data shows.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// Request bytes 5-22 with the factory password.
std::vector<uint8_t> FactoryFields() { return Concat({Fill(8, 'F'), Bytes("00"), Fill(8, 'F'), Bytes("00")}); }

// ASSERT_EQ in this helper returns from the helper only. It stops at the first nonzero byte, and
// the calling test continues.
void ExpectZerosFrom(const std::vector<uint8_t>& report, size_t from)
{
    for (size_t i = from; i < report.size(); ++i)
        ASSERT_EQ(report[i], 0) << "byte " << i;
}

// 500 bytes at address 2000 split into chunks of 232, 232 and 36. The addresses are 2000 = 0x07D0,
// 2232 = 0x08B8 and 2464 = 0x09A0, sent low byte first.
TEST(WriteEprom, ChunksOf232AtTheirAddressesAndReadsBack)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    const std::vector<uint8_t> data = Pattern(500, 3);
    EXPECT_EQ(lumo.WriteEprom(data, 2000, 500, kFactory, kFactory, ""), result::Success);

    struct Chunk {
        std::string address;
        size_t offset;
        size_t m;
    };
    const Chunk chunks[] = {{"D0 07", 0, 232}, {"B8 08", 232, 232}, {"A0 09", 464, 36}};
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Chunk& c = chunks[i];
        // Each request is 02 8D, a two-byte address, a length byte, 18 password bytes (5 to 22),
        // and then the data from byte 23.
        const std::vector<uint8_t> head = Concat(
            {Bytes("02 8D " + c.address), {static_cast<uint8_t>(c.m)}, FactoryFields(), Slice(data, c.offset, c.m)});
        EXPECT_EQ(Slice(requests[i], 0, head.size()), head) << "chunk " << i;
        ExpectZerosFrom(requests[i], c.m + 23);  // n = m + 22
    }

    // Filling with 0xAA shows any byte the read fails to overwrite.
    std::vector<uint8_t> back(500, 0xAA);
    EXPECT_EQ(lumo.ReadEprom(back, 2000, 500, kFactory, kFactory, ""), result::Success);
    EXPECT_EQ(back, data);
    const auto reads = sim.Requests(0);
    ASSERT_EQ(reads.size(), 6u);
    // The last read asks for 0x24 = 36 bytes at 0x09A0 and carries no data of its own.
    EXPECT_EQ(Slice(reads[5], 0, 23), Concat({Bytes("02 8E A0 09 24"), FactoryFields()}));
    ExpectZerosFrom(reads[5], 23);  // n = 22
    EXPECT_TRUE(sim.EveryOpenClosed());
}

TEST(EpromPassword, TextsTravelLeftPaddedInEightByteFields)
{
    struct Case {
        std::string HKey;
        std::string LKey;
        std::string fields;  // request bytes 5-22
    };
    // Each text is right-aligned in eight bytes, padded on the left with '0' (0x30), and followed
    // by a NUL. Longer texts keep only their first eight bytes: "0123456789" becomes "01234567",
    // and the ten GBK bytes of "中文密码锁" lose the last two.
    const Case cases[] = {
        {"AB", "CDEFGH", "30 30 30 30 30 30 41 42 00 30 30 43 44 45 46 47 48 00"},
        {"abcd", "中文", "30 30 30 30 61 62 63 64 00 30 30 30 30 D6 D0 CE C4 00"},
        {"中文密码锁", "", "D6 D0 CE C4 C3 DC C2 EB 00 30 30 30 30 30 30 30 30 00"},
        {"", "0123456789", "30 30 30 30 30 30 30 30 00 30 31 32 33 34 35 36 37 00"},
    };
    for (const Case& c : cases) {
        SimulatedKeys sim(1);
        Lumo lumo;
        std::vector<uint8_t> out(4);
        // The result is ignored here. Only the password bytes of the single request matter.
        lumo.ReadEprom(out, 0, 4, c.HKey, c.LKey, "");
        ASSERT_EQ(sim.Requests(0).size(), 1u);
        EXPECT_EQ(Slice(sim.Requests(0)[0], 5, 18), Bytes(c.fields)) << c.HKey << " " << c.LKey;
    }
}

TEST(WriteEprom, AddressFieldHoldsTheLow16Bits)
{
    struct Case {
        int32_t Addr;
        std::string field;
        ResultCode code;  // the key's answer: 65,530 + 20 bytes runs past its 64 KiB
    };
    // The field is the address's low 16 bits, low byte first. 65530 gives FA FF, 65536 gives 00
    // 00, and -65536 + 16 gives 0x0010, that is 10 00.
    const Case cases[] = {
        {65530, "FA FF", keysim::eeprom_status::kOutside},
        {65536, "00 00", result::Success},
        {-65536 + 16, "10 00", result::Success},
    };
    for (const Case& c : cases) {
        SimulatedKeys sim(1);
        Lumo lumo;
        EXPECT_EQ(lumo.WriteEprom(Pattern(20, 1), c.Addr, 20, kFactory, kFactory, ""), c.code) << c.Addr;
        ASSERT_EQ(sim.Requests(0).size(), 1u);
        EXPECT_EQ(Slice(sim.Requests(0)[0], 2, 2), Bytes(c.field)) << c.Addr;
    }
}

TEST(WriteEprom, RefusedSecondChunkEndsTheWalkAndKeepsTheFirst)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    // The address is 65236. The first chunk ends at 65468, inside the EEPROM, while the second
    // would run to 65700, so the key refuses it and no third chunk is sent.
    const int32_t Addr = 65536 - 300;  // the second chunk runs past the EEPROM's end
    const std::vector<uint8_t> data = Pattern(500, 9);
    EXPECT_EQ(lumo.WriteEprom(data, Addr, 500, kFactory, kFactory, ""), keysim::eeprom_status::kOutside);
    EXPECT_EQ(sim.Requests(0).size(), 2u);

    std::vector<uint8_t> back(300);
    // The 300 bytes read end exactly at 65536. Only the first chunk was written, and the rest
    // reads back as zero.
    EXPECT_EQ(lumo.ReadEprom(back, Addr, 300, kFactory, kFactory, ""), result::Success);
    EXPECT_EQ(Slice(back, 0, 232), Slice(data, 0, 232));
    EXPECT_EQ(Slice(back, 232, 68), Fill(68, 0));
}

TEST(WriteEprom, StatusFaultOnAChunkIsTheResult)
{
    // The script answers -5 to the first 0x8D, and that status ends the walk after one request.
    SimulatedKeys sim(1, {}, "0 status -5 command 8D\n");
    Lumo lumo;
    EXPECT_EQ(lumo.WriteEprom(Pattern(500, 1), 0, 500, kFactory, kFactory, ""), -5);
    EXPECT_EQ(sim.Requests(0).size(), 1u);
}

TEST(ReadEprom, NoKeyLeavesTheFirstChunksRangeZero)
{
    // The held key cannot be opened. Only the first chunk's 232 bytes are zeroed, and the rest of
    // the buffer keeps 0xAA.
    SimulatedKeys sim(1, {}, "0 held\n");
    Lumo lumo;
    std::vector<uint8_t> out(300, 0xAA);
    EXPECT_EQ(lumo.ReadEprom(out, 0, 300, kFactory, kFactory, ""), result::NoKey);
    EXPECT_EQ(Slice(out, 0, 232), Fill(232, 0));
    EXPECT_EQ(Slice(out, 232, 68), Fill(68, 0xAA));
    EXPECT_TRUE(sim.Requests(0).empty());
}

TEST(EpromWalk, NoLengthContactsNoKey)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    std::vector<uint8_t> buffer;
    // Zero and negative lengths, down to INT32_MIN, return Success without opening any device.
    for (int32_t nlen : {0, -1, INT32_MIN}) {
        EXPECT_EQ(lumo.WriteEprom(buffer, 0, nlen, kFactory, kFactory, ""), result::Success);
        EXPECT_EQ(lumo.ReadEprom(buffer, 0, nlen, kFactory, kFactory, ""), result::Success);
    }
    EXPECT_TRUE(sim.Trace().empty());
}

TEST(EpromWalk, ArrayShorterThanTheLengthIsRefusedBeforeAnythingIsSent)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    std::vector<uint8_t> buffer(10, 0xAA);
    // Both directions check the array length before sending, so the buffer is left unchanged.
    EXPECT_THROW(lumo.WriteEprom(buffer, 0, 11, kFactory, kFactory, ""), std::out_of_range);
    EXPECT_THROW(lumo.ReadEprom(buffer, 0, 11, kFactory, kFactory, ""), std::out_of_range);
    EXPECT_EQ(buffer, Fill(10, 0xAA));
    EXPECT_TRUE(sim.Trace().empty());
    EXPECT_EQ(lumo.ReadEprom(buffer, 0, 10, kFactory, kFactory, ""), result::Success);  // "ex_sim" is free
}

TEST(EpromPassword, WrongPasswordIsRefusedAndChangesNothing)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    EXPECT_EQ(lumo.WriteEprom(Pattern(8, 1), 0, 8, "FFFFFFFE", kFactory, ""), keysim::eeprom_status::kWrongPassword);
    std::vector<uint8_t> back(8, 0xAA);
    EXPECT_EQ(lumo.ReadEprom(back, 0, 8, kFactory, "F", ""), keysim::eeprom_status::kWrongPassword);
    EXPECT_EQ(back, Fill(8, 0));  // a refused read answers no data
    EXPECT_EQ(lumo.ReadEprom(back, 0, 8, kFactory, kFactory, ""), result::Success);
    EXPECT_EQ(back, Fill(8, 0));
}

TEST(EpromPassword, CommandsSelectThePasswordAndTheWritePasswordAuthorises)
{
    SimulatedKeys sim(1);
    Lumo lumo;
    // The factory pair authorises the write-password change. After it, the factory pair is refused
    // for setting the read password, and the new write pair is accepted.
    EXPECT_EQ(lumo.NewSetWritePassword(kFactory, kFactory, "W1", "写入", ""), result::Success);
    EXPECT_EQ(lumo.NewSetReadPassword(kFactory, kFactory, "R1", "R2", ""), keysim::eeprom_status::kWrongPassword);
    EXPECT_EQ(lumo.NewSetReadPassword("W1", "写入", "R1", "R2", ""), result::Success);

    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<uint8_t> factory = Concat({Fill(8, 'F'), Bytes("00"), Fill(8, 'F'), Bytes("00")});
    const std::vector<uint8_t> write = Bytes("30 30 30 30 30 30 57 31 00 30 30 30 30 D0 B4 C8 EB 00");
    const std::vector<uint8_t> read = Bytes("30 30 30 30 30 30 52 31 00 30 30 30 30 30 30 52 32 00");
    // The byte after 02 8F selects the password (01 for write, 00 for read). The old pair follows,
    // then the new pair, each in the padded eight-byte fields.
    EXPECT_EQ(Slice(requests[0], 0, 39), Concat({Bytes("02 8F 01"), factory, write}));
    EXPECT_EQ(Slice(requests[2], 0, 39), Concat({Bytes("02 8F 00"), write, read}));
    for (const auto& request : requests)
        ExpectZerosFrom(request, 39);  // n = 38

    // The EEPROM now takes the new passwords only.
    const std::vector<uint8_t> data = Pattern(16, 5);
    // Writing now takes only the new write pair and reading only the new read pair, and the data
    // survives both.
    EXPECT_EQ(lumo.WriteEprom(data, 100, 16, kFactory, kFactory, ""), keysim::eeprom_status::kWrongPassword);
    EXPECT_EQ(lumo.WriteEprom(data, 100, 16, "W1", "写入", ""), result::Success);
    std::vector<uint8_t> back(16);
    EXPECT_EQ(lumo.ReadEprom(back, 100, 16, "W1", "写入", ""), keysim::eeprom_status::kWrongPassword);
    EXPECT_EQ(lumo.ReadEprom(back, 100, 16, "R1", "R2", ""), result::Success);
    EXPECT_EQ(back, data);
}

}  // namespace
}  // namespace keylib
