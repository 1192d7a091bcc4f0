// The register writes and reads and the searches by register answer: the bytes
// on the wire, the values read back, and which keys a search touches.
#include <keysim/model/RegisterEpromCommands.h>
#include <keysim/testing/SimulatedKeys.h>

#include "core/KeyPath.h"
#include "core/KeySemaphore.h"
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::Bytes;
using keysim::testing::SimulatedKeys;
using keysim::testing::Slice;

// What the simulated key number `device` puts into its register for a write.
int32_t AnswerOf(const SimulatedKeys& sim, int device, uint8_t command, int32_t value)
{
    // The register answer is a function of the key's chip ID, the command and the value, so tests
    // can predict it without a request.
    return static_cast<int32_t>(
        keysim::RegisterAnswer(sim.KeyState(device).chipId, command, static_cast<uint32_t>(value)));
}

int32_t LittleEndian(const std::vector<uint8_t>& bytes)
{
    // Reads the first four report bytes as a little-endian 32-bit value. FF FF FF FF gives -1.
    return static_cast<int32_t>(uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                                (uint32_t{bytes[3]} << 24));
}

// The report events (set_feature, get_feature) of the trace as (event, device), in order.
std::vector<std::pair<std::string, int>> Exchanges(const SimulatedKeys& sim)
{
    // Keeps only the two report events, so the test can check that the keys were visited one after
    // another.
    std::vector<std::pair<std::string, int>> exchanges;
    for (const keysim::TraceEvent& e : sim.Trace())
        if (e.event == "set_feature" || e.event == "get_feature")
            exchanges.emplace_back(e.event, e.device);
    return exchanges;
}

std::string KeyPathOf(int keyIndex)
{
    std::string path;
    // Uses FindPort to get the path the library builds for the key at this index, so paths can be
    // compared directly.
    EXPECT_EQ(Lumo().FindPort(static_cast<int16_t>(keyIndex), path), result::Success);
    return path;
}

// One register write method, with its command byte, the value sent and the request bytes 1 to 5
// expected for it.
struct WriteCase {
    const char* name;
    uint8_t command;
    int32_t value;
    std::string bytes;  // request bytes 1-5
    // Writes value; true when the method reads the register back into *out.
    std::function<ResultCode(Lumo&, int32_t value, int32_t* out)> call;
};

class RegisterWrite : public testing::TestWithParam<WriteCase> {};

// A single request carries 02, the command and the value little-endian, followed by zeros. Methods
// ending in Ex or Ex_New then read the register with one get_feature and no second request. The
// other methods never read and leave out at 12345.
TEST_P(RegisterWrite, SendsTheValueLittleEndianAndReadsWithoutARequest)
{
    const WriteCase& c = GetParam();
    SimulatedKeys sim(1);
    Lumo lumo;
    int32_t out = 12345;
    EXPECT_EQ(c.call(lumo, c.value, &out), result::Success);

    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Slice(requests[0], 0, 6), Bytes("02 " + c.bytes));
    for (size_t i = 6; i < requests[0].size(); ++i)
        ASSERT_EQ(requests[0][i], 0) << "byte " << i;

    const auto reads = sim.Trace("get_feature", 0);
    const bool readsBack = std::string(c.name).ends_with("Ex") || std::string(c.name).ends_with("Ex_New");
    if (!readsBack) {
        EXPECT_TRUE(reads.empty());
        EXPECT_EQ(out, 12345);
        return;
    }
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(out, LittleEndian(reads[0].report));
    // The value read back must match the simulated key's answer for this chip, command and value.
    EXPECT_EQ(out, AnswerOf(sim, 0, c.command, c.value));
    // The register keeps the answer: a later plain read gives it again.
    int32_t again = 0;
    // sRead reads the register without sending a request, so it returns the stored answer.
    EXPECT_EQ(lumo.sRead(again, ""), result::Success);
    EXPECT_EQ(again, out);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, RegisterWrite,
    testing::Values(WriteCase{"sWrite", 0x03, 0x12345678, "03 78 56 34 12",
                              [](Lumo& l, int32_t v, int32_t*) { return l.sWrite(v, ""); }},
                    WriteCase{"sWriteMinusOne", 0x03, -1, "03 FF FF FF FF",
                              [](Lumo& l, int32_t v, int32_t*) { return l.sWrite(v, ""); }},
                    WriteCase{"sWrite_2", 0x04, INT32_MIN, "04 00 00 00 80",
                              [](Lumo& l, int32_t v, int32_t*) { return l.sWrite_2(v, ""); }},
                    WriteCase{"sWriteEx", 0x03, -2, "03 FE FF FF FF",
                              [](Lumo& l, int32_t v, int32_t* out) { return l.sWriteEx(v, *out, ""); }},
                    WriteCase{"sWrite_2Ex", 0x04, 1, "04 01 00 00 00",
                              [](Lumo& l, int32_t v, int32_t* out) { return l.sWrite_2Ex(v, *out, ""); }},
                    WriteCase{"sWriteEx_New", 0x0A, 0x7FFFFFFF, "0A FF FF FF 7F",
                              [](Lumo& l, int32_t v, int32_t* out) { return l.sWriteEx_New(v, *out, ""); }},
                    WriteCase{"sWrite_2Ex_New", 0x0B, 0, "0B 00 00 00 00",
                              [](Lumo& l, int32_t v, int32_t* out) { return l.sWrite_2Ex_New(v, *out, ""); }}),
    [](const testing::TestParamInfo<WriteCase>& param) { return std::string(param.param.name); });

TEST(sRead, RegisterOfAllOnesReadsMinusOneWithNoRequest)
{
    // A register of all ones reads as -1. The only exchange is a get_feature, whose first four
    // bytes are FF.
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.keys[0].registerEprom.keyRegister = 0xFFFFFFFF; });
    Lumo lumo;
    int32_t value = 0;
    EXPECT_EQ(lumo.sRead(value, ""), result::Success);
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(sim.Requests(0).empty());
    EXPECT_EQ(Slice(sim.Trace("get_feature", 0).at(0).report, 0, 4), Bytes("FF FF FF FF"));
}

TEST(sWriteEx, FailuresKeepOrZeroTheValueAsTheyShould)
{
    struct Case {
        const char* scenario;
        ResultCode code;
        int32_t out;  // after the call; 777 is the value before it
        size_t writes;
        size_t reads;
    };
    // If the key is held elsewhere, the result is NoKey and out keeps 777. A failed write returns
    // SendFailed and keeps 777. A failed read after a write also returns SendFailed, but zeroes
    // out. In every case each opened device was closed.
    const Case cases[] = {
        {"0 held\n", result::NoKey, 777, 0, 0},
        {"0 set_feature error 31\n", result::SendFailed, 777, 0, 0},
        {"0 get_feature error 31\n", result::SendFailed, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SimulatedKeys sim(1, {}, c.scenario);
        Lumo lumo;
        int32_t out = 777;
        EXPECT_EQ(lumo.sWriteEx(5, out, sim.DevicePath(0)), c.code) << c.scenario;
        EXPECT_EQ(out, c.out) << c.scenario;
        EXPECT_EQ(sim.Requests(0).size(), c.writes) << c.scenario;
        EXPECT_EQ(sim.Trace("get_feature", 0).size(), c.reads) << c.scenario;
        EXPECT_TRUE(sim.EveryOpenClosed()) << c.scenario;
    }
}

TEST(sRead, FailedReadGivesZero)
{
    SimulatedKeys sim(
        1, [](keysim::ServerConfig& config) { config.keys[0].registerEprom.keyRegister = 9; },
        "0 get_feature error 31\n");
    Lumo lumo;
    int32_t value = 777;
    // A failed read returns SendFailed, not ReceiveFailed, and zeroes the value rather than
    // leaving 777.
    EXPECT_EQ(lumo.sRead(value, ""), result::SendFailed);
    EXPECT_EQ(value, 0);
}

TEST(FindPort_2, StartOutsideTheIndexesWritesNoKey)
{
    SimulatedKeys sim(2);
    Lumo lumo;
    // Starts of 257 and up, and negative starts, are refused before any key is touched. Path is
    // set to an empty device path, so "previous" does not survive.
    for (int16_t start : {int16_t{257}, int16_t{32767}, int16_t{-1}, int16_t{-32768}}) {
        std::string path = "previous";
        EXPECT_EQ(lumo.FindPort_2(start, 1, AnswerOf(sim, 0, 0x03, 1), path), result::NoKey) << start;
        EXPECT_EQ(DevicePathOf(path), "") << start;
    }
    EXPECT_TRUE(sim.Requests().empty());
}

// Samples, whenever it can take "ex_sim", how many requests the trace holds.
class HoldSampler {
public:
    // The thread starts in the init list. It is declared last, so sim_, stop_ and seen_ are
    // already built when Run starts.
    explicit HoldSampler(const SimulatedKeys& sim) : sim_(sim), thread_([this] { Run(); }) {}
    ~HoldSampler() { Stop(); }
    std::vector<size_t> Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        // seen_ is read only after the join, so the sampler thread no longer writes to it.
        return seen_;
    }

private:
    void Run()
    {
        while (!stop_) {
            {
                KeySemaphore hold;
                try {
                    if (hold.held())
                        seen_.push_back(sim_.Requests().size());
                } catch (const std::runtime_error&) {
                    // a close line being written as it is read: no sample this time
                }
            }
            // The pause between samples lets the search take the semaphore.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const SimulatedKeys& sim_;
    std::atomic<bool> stop_{false};
    std::vector<size_t> seen_;
    std::thread thread_;
};

TEST(FindPort_2, WritesEveryKeyInOrderUnderOneHoldUntilTheThirdMatches)
{
    SimulatedKeys sim(3);
    const int32_t in = -7;
    // The expected answer is key 2's, and the asserts make sure keys 0 and 1 answer differently.
    // So the search must write all three keys and match on the last.
    const int32_t verf = AnswerOf(sim, 2, 0x03, in);
    ASSERT_NE(AnswerOf(sim, 0, 0x03, in), verf);
    ASSERT_NE(AnswerOf(sim, 1, 0x03, in), verf);
    const std::string third = KeyPathOf(2);

    Lumo lumo;
    std::string path;
    HoldSampler sampler(sim);
    // The pause lets the sampler start sampling before the search begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(lumo.FindPort_2(0, in, verf, path), result::Success);
    const std::vector<size_t> seen = sampler.Stop();
    EXPECT_EQ(path, third);

    for (int device = 0; device < 3; ++device)
        EXPECT_EQ(sim.Requests(device), std::vector<std::vector<uint8_t>>{Slice(Bytes("02 03 F9 FF FF FF"), 0, 256)})
            << device;
    const std::vector<std::pair<std::string, int>> expected = {{"set_feature", 0}, {"get_feature", 0},
                                                               {"set_feature", 1}, {"get_feature", 1},
                                                               {"set_feature", 2}, {"get_feature", 2}};
    EXPECT_EQ(Exchanges(sim), expected);
    // Outside the search's hold the trace held none of its writes or all three.
    for (size_t requests : seen)
        EXPECT_TRUE(requests == 0 || requests == 3) << requests;
    EXPECT_TRUE(sim.EveryOpenClosed());
}

TEST(FindPort_2, StartPastTheOnlyMatchFindsNothing)
{
    SimulatedKeys sim(2);
    Lumo lumo;
    std::string path;
    // With start 1, key 0 is never written, even though only it would match.
    EXPECT_EQ(lumo.FindPort_2(1, 3, AnswerOf(sim, 0, 0x03, 3), path), result::NoKey);
    EXPECT_EQ(DevicePathOf(path), "");
    EXPECT_TRUE(sim.Requests(0).empty());
    EXPECT_EQ(sim.Requests(1).size(), 1u);  // tried, written, did not match
}

TEST(FindPort_2, KeyWhoseReadFailsIsSkipped)
{
    // Two keys with one chip ID answer alike; the first one's read fails.
    SimulatedKeys sim(
        2, [](keysim::ServerConfig& config) { config.keys[1].chipId = config.keys[0].chipId; },
        "0 get_feature error 31\n");
    Lumo lumo;
    std::string path;
    // Both keys share a chip ID, so both would match. Key 0's read fails, so it is skipped and key
    // 1 is found.
    EXPECT_EQ(lumo.FindPort_2(0, 3, AnswerOf(sim, 0, 0x03, 3), path), result::Success);
    EXPECT_EQ(path, KeyPathOf(1));
}

// FindPort_3 sends command 0x0A to each key in turn and matches on the answer to 0x0A.
TEST(FindPort_3, SendsTheNewCommandAndMatchesItsAnswer)
{
    SimulatedKeys sim(2);
    const int32_t in = 0x01020304;
    const int32_t verf = AnswerOf(sim, 1, 0x0A, in);
    ASSERT_NE(AnswerOf(sim, 1, 0x03, in), verf);
    Lumo lumo;
    std::string path;
    EXPECT_EQ(lumo.FindPort_3(0, in, verf, path), result::Success);
    EXPECT_EQ(path, KeyPathOf(1));
    EXPECT_EQ(sim.Commands(), Bytes("0A 0A"));
    EXPECT_EQ(Slice(sim.Requests(1).at(0), 0, 6), Bytes("02 0A 04 03 02 01"));
    // The answer to 0x0A is not the answer to 0x03.
    EXPECT_EQ(lumo.FindPort_2(0, in, verf, path), result::NoKey);
}

}  // namespace
}  // namespace keylib
