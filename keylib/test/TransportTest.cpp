// Feature reports around the device's report length, the generic transaction and
// its time-outs, and the block-size probe, as seen on the wire.
#include <keysim/testing/SimulatedKeys.h>

#include "core/FeatureReports.h"
#include "src/Transact.h"
#include <keylib/KeyAccess.h>
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::Bytes;
using keysim::testing::SimulatedKeys;

using Request = std::array<uint8_t, 513>;

// A request of the transaction's commands: command byte and data from element 1.
Request MakeRequest(std::initializer_list<uint8_t> commandAndData)
{
    Request request{};
    std::copy(commandAndData.begin(), commandAndData.end(), request.begin() + 1);
    return request;
}

Lumo lumo;

// A request goes out only whole: one longer than the device's report is refused with
// nothing sent (-93), one that fills the report exactly goes out.
TEST(Reports, RequestThatDoesNotFitTheReportIsRefused)
{
    {
        SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.reportLength = 8; });
        EXPECT_EQ(lumo.SetID("0102030405060708", ""), result::SendFailed);
        EXPECT_TRUE(sim.Requests(0).empty());
    }
    for (const int reportLength : {18, 64, 200}) {
        SCOPED_TRACE(reportLength);
        SimulatedKeys sim(
            1, [&](keysim::ServerConfig& config) { config.reportLength = static_cast<uint32_t>(reportLength); });
        Request request{};
        request.fill(0x5A);
        request[1] = 0x88;
        Request answer{};
        const auto fits = static_cast<int16_t>(reportLength - 1);  // after the report id
        EXPECT_EQ(Transact(request, static_cast<int16_t>(fits + 1), answer, 2, ""), result::SendFailed);
        EXPECT_TRUE(sim.Requests(0).empty());
        EXPECT_TRUE(sim.Trace("get_feature", 0).empty());
        EXPECT_NE(Transact(request, fits, answer, 2, ""), result::SendFailed);
        const auto requests = sim.Requests(0);
        ASSERT_EQ(requests.size(), 1u);
        std::vector<uint8_t> whole(request.begin(), request.begin() + reportLength);
        whole[0] = 0x02;  // the report id
        EXPECT_EQ(requests[0], whole);
    }
}

// An answer shorter than the bytes a command reads is a failed receive, whether the key
// sent fewer bytes or its report is shorter than the answer: -94 from the transaction,
// -93 from the chip-ID read (whose failed receive is -93); an answer that covers them is the key's.
TEST(Reports, AnswerShorterThanTheCommandReadsFails)
{
    struct Case {
        const char* scenario;
        bool chipId;  // GetChipID reads 17 bytes; else a transaction reading 2
        ResultCode expected;
    };
    const Case cases[] = {
        {"0 short 0\n", false, result::ReceiveFailed},    {"0 short 1\n", false, result::ReceiveFailed},
        {"0 short 2\n0 status 7 command 88\n", false, 7}, {"0 short 16\n", true, result::SendFailed},
        {"0 short 17\n", true, result::Success},          {"0 report_length 8\n", true, result::SendFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        SimulatedKeys sim(1, {}, c.scenario);
        std::string chip;
        Request request = MakeRequest({0x88});
        Request answer{};
        const ResultCode code = c.chipId ? GetChipID(chip, "") : Transact(request, 1, answer, 2, "");
        EXPECT_EQ(code, c.expected);
        EXPECT_EQ(sim.Trace("get_feature", 0).size(), 1u) << "no second read";
        if (c.chipId && c.expected != result::Success) {
            EXPECT_EQ(chip, std::string(32, '0'));
        }
    }
}

TEST(Reports, RequestFillsTheWholeReport)
{
    SimulatedKeys sim(1);
    lumo.SetHidOnly(false, "");
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 1u);
    std::vector<uint8_t> expected(256, 0);
    expected[0] = 0x02;
    expected[1] = 0x55;
    expected[2] = 0xFF;
    EXPECT_EQ(requests[0], expected);
}

TEST(Reports, ReportLongerThanTheBufferIsRefused)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.reportLength = 514; });
    std::string chip;
    EXPECT_EQ(GetChipID(chip, ""), result::SendFailed);
    EXPECT_EQ(chip, std::string(32, '0'));
    Request request = MakeRequest({0x88});
    Request answer{};
    EXPECT_EQ(Transact(request, 1, answer, 3, ""), result::SendFailed);
    EXPECT_TRUE(sim.Trace("set_feature").empty());
}

TEST(Reports, ReportOfExactly513BytesIsServed)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.reportLength = 513; });
    std::string chip;
    EXPECT_EQ(GetChipID(chip, ""), result::Success);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].size(), 513u);
}

TEST(Transact, SendsReadsAndPassesTheKeyStatus)
{
    SimulatedKeys sim(1, {}, "0 status -1234 command 88\n");
    Request request = MakeRequest({0x88, 0x11, 0x22});
    Request answer{};
    EXPECT_EQ(Transact(request, 3, answer, 4, ""), -1234);
    const auto requests = sim.Requests(0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(requests[0].begin(), requests[0].begin() + 5), Bytes("02 88 11 22 00"));
    EXPECT_EQ(answer[0], static_cast<uint8_t>(-1234 & 0xFF));
    EXPECT_EQ(answer[1], static_cast<uint8_t>((-1234 >> 8) & 0xFF));
    EXPECT_EQ(answer[4], 0);  // beyond k nothing is copied
}

// A fault on the way out or back: the result, and what crossed the wire for it.
struct TransactFault {
    const char* name;
    const char* scenario;
    ResultCode expected;
    size_t requests;     // set_feature reports the key took
    size_t answers;      // get_feature reports the key gave
    size_t faultEvents;  // fault lines of the scenario's rules
};

TEST(Transact, FaultsGiveTheirResultAndLeaveNoDeviceOpen)
{
    const TransactFault cases[] = {
        // A send that timed out is a failed send, its answer read all the same: the request
        // may never have arrived, and no answer tells which request it answers.
        {"send times out, request lost", "0 set_feature error 121\n", result::SendFailed, 0, 1, 1},
        {"send times out, request taken", "0 set_feature error 121 delivered\n0 status 7 command 88\n",
         result::SendFailed, 1, 1, 2},
        {"other send error", "0 set_feature error 31\n", result::SendFailed, 0, 0, 1},
        // One request, its answer read after three time-outs: three time-outs and the status.
        {"three receive time-outs", "0 get_feature error 121 count 3\n0 status 0 command 88\n", result::Success, 1, 1,
         4},
        // The simulated key times out at once, so the attempt count is what bounds the wait.
        {"receive never stops timing out", "0 get_feature error 121 count *\n", result::ReceiveFailed, 1, 0,
         static_cast<size_t>(kMaxTimedOutReceives)},
        {"other receive error", "0 get_feature error 31\n", result::ReceiveFailed, 1, 0, 1},
    };
    for (const TransactFault& fault : cases) {
        SCOPED_TRACE(fault.name);
        SimulatedKeys sim(1, {}, fault.scenario);
        Request request = MakeRequest({0x88});
        Request answer{};
        EXPECT_EQ(Transact(request, 1, answer, 2, ""), fault.expected);
        sim.Stop();
        EXPECT_EQ(sim.Requests(0).size(), fault.requests);
        EXPECT_EQ(sim.Trace("get_feature", 0).size(), fault.answers);
        EXPECT_EQ(sim.Trace("fault", 0).size(), fault.faultEvents);
        EXPECT_EQ(sim.Trace("open", 0).size(), sim.Trace("close", 0).size());
    }
}

TEST(Transact, NoSendWithoutRequestNoReadWithoutAnswer)
{
    SimulatedKeys sim(1);
    Request request = MakeRequest({0x88});
    Request answer{};
    Transact(request, 1, answer, 0, "");
    EXPECT_EQ(sim.Requests(0).size(), 1u);
    EXPECT_TRUE(sim.Trace("get_feature", 0).empty());
    Transact(request, 0, answer, 2, "");
    EXPECT_EQ(sim.Requests(0).size(), 1u);
    EXPECT_EQ(sim.Trace("get_feature", 0).size(), 1u);
}

TEST(Transact, NoKeyGivesNoKey)
{
    SimulatedKeys sim(0);
    Request request = MakeRequest({0x88});
    Request answer{};
    EXPECT_EQ(Transact(request, 1, answer, 2, ""), result::NoKey);
}

TEST(Transact, LongSeriesLeavesNoDeviceOpen)
{
    SimulatedKeys sim(1);
    std::string path;
    ASSERT_EQ(FindPort(0, path), result::Success);
    Request request = MakeRequest({0x88});
    for (int i = 0; i < 300; ++i) {
        Request answer{};
        Transact(request, 1, answer, 2, path);
    }
    sim.Stop();
    EXPECT_EQ(sim.Requests(0).size(), 300u);
    EXPECT_EQ(sim.Trace("open", 0).size(), sim.Trace("close", 0).size());
}

TEST(PayloadSize, ReportLengthLessFive)
{
    SimulatedKeys sim(1, [](keysim::ServerConfig& config) { config.reportLength = 72; });
    int16_t size = -1;
    EXPECT_EQ(QueryPayloadSize("", size), result::Success);
    EXPECT_EQ(size, 67);
    EXPECT_TRUE(sim.Requests().empty());
    int16_t untouched = 9;
    EXPECT_EQ(QueryPayloadSize(sim.DevicePath(0) + "x", untouched), result::NoKey);
    EXPECT_EQ(untouched, 9);
}

}  // namespace
}  // namespace keylib
