// The key pulled out in the middle of each chunked transfer: the call fails,
// "ex_sim" is free again at once and every open on the wire has its close.
#include <keysim/model/RegisterEpromCommands.h>
#include <keysim/testing/KeyLockFree.h>
#include <keysim/testing/SimulatedKeys.h>
#include <keysim/testing/Sm2Example.h>

#include <keylib/Lumo.h>
#include <platform/kernel.h>
#include <protocol/LumoProtocol.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::SimulatedKeys;

std::vector<uint8_t> Pattern(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

// The exchanges (set and get feature) the trace holds for device.
size_t Exchanges(const SimulatedKeys& sim, int device)
{
    return sim.Trace("set_feature", device).size() + sim.Trace("get_feature", device).size();
}

struct Transfer {
    const char* name;
    int keys;  // keys served; the last one is pulled out
    std::function<ResultCode(Lumo&, const SimulatedKeys&)> run;
};

const std::string kFactory = "FFFFFFFF";

const Transfer kTransfers[] = {
    {"user memory QWriteEx", 1,
     [](Lumo& l, const SimulatedKeys&) { return l.QWriteEx(Pattern(300), 0, 300, kFactory, kFactory, ""); }},
    {"EncString", 1,
     [](Lumo& l, const SimulatedKeys&) {
         std::string out;
         return l.EncString(std::string(100, 'a'), out, "");
     }},
    {"SM2_EncBuf", 1,
     [](Lumo& l, const SimulatedKeys&) {
         std::vector<uint8_t> in = Pattern(500);
         std::vector<uint8_t> out(500 + 4 * 97);
         return l.SM2_EncBuf(in, out, 500, "");
     }},
    {"DownLoadData", 1, [](Lumo& l, const SimulatedKeys&) { return l.DownLoadData(true, Pattern(2000), 2000, ""); }},
    {"SetVar", 1, [](Lumo& l, const SimulatedKeys&) { return l.SetVar(Pattern(1000), 0, 1000, ""); }},
    {"GetVar", 1,
     [](Lumo& l, const SimulatedKeys&) {
         std::vector<uint8_t> out(1000);
         return l.GetVar(out, 0, 1000, "");
     }},
    {"WriteEprom", 1,
     [](Lumo& l, const SimulatedKeys&) { return l.WriteEprom(Pattern(1000), 0, 1000, kFactory, kFactory, ""); }},
    {"ReadEprom", 1,
     [](Lumo& l, const SimulatedKeys&) {
         std::vector<uint8_t> out(1000);
         return l.ReadEprom(out, 0, 1000, kFactory, kFactory, "");
     }},
    {"FindPort_2 search", 3,
     [](Lumo& l, const SimulatedKeys& sim) {
         // Only the last key answers the search's value.
         const int32_t in = -7;
         const auto verf = static_cast<int32_t>(keysim::RegisterAnswer(sim.KeyState(2).chipId, 0x03, in));
         std::string path;
         return l.FindPort_2(0, in, verf, path);
     }},
};

template <size_t N> std::array<uint8_t, N> ArrayFromHex(const char* hex)
{
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return bytes;
}

// Every key open for downloads and holding an SM2 key pair.
void OpenKeys(keysim::ServerConfig& config)
{
    for (auto& key : config.keys) {
        key.open = true;
        key.sm2.privateKey = ArrayFromHex<32>(keysim::testing::kSm2ExamplePrivate.c_str());
        key.sm2.publicX = ArrayFromHex<32>(keysim::testing::kSm2ExampleX.c_str());
        key.sm2.publicY = ArrayFromHex<32>(keysim::testing::kSm2ExampleY.c_str());
    }
}

TEST(Unplugged, EachChunkedTransferFailsAndReleasesTheKey)
{
    for (const Transfer& t : kTransfers) {
        SCOPED_TRACE(t.name);
        const int pulled = t.keys - 1;
        size_t whole = 0;
        {
            SimulatedKeys sim(t.keys, OpenKeys);
            Lumo lumo;
            ASSERT_EQ(t.run(lumo, sim), result::Success) << "the transfer fails without a fault";
            whole = Exchanges(sim, pulled);
        }
        ASSERT_GE(whole, 2u);
        // Pulled at its first exchange, in its middle and before its last.
        for (size_t after : {size_t{0}, whole / 2, whole - 1}) {
            SCOPED_TRACE("unplug_after " + std::to_string(after));
            SimulatedKeys sim(t.keys, OpenKeys,
                              std::to_string(pulled) + " unplug_after " + std::to_string(after) + "\n");
            Lumo lumo;
            EXPECT_NE(t.run(lumo, sim), result::Success);
            EXPECT_LE(Exchanges(sim, pulled), after + 1);
            EXPECT_TRUE(keysim::testing::KeyLockFreeWithin());
            EXPECT_TRUE(sim.EveryOpenClosed());
        }
    }
}

}  // namespace
}  // namespace keylib
