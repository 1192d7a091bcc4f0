// Reports that time out (ERROR_SEM_TIMEOUT, 121) again and again, through each
// library's chunked commands and the BIN update program's sequence: a storm that
// ends is ridden out, a key that never stops timing out ends the call within its
// bound with a failure, "ex_sim" free at once afterwards and every open closed.
#include <binupdate/BinUpdate.h>
#include <keyclient/Lumo.h>
#include <keylib/Lumo.h>
#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/KeyLockFree.h>
#include <keysim/testing/SimulatedKeys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using keysim::testing::SimulatedKeys;
using keysim::testing::TempFolder;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr int kUnbounded = -1;  // a fault count that only says "many"

std::vector<uint8_t> Pattern(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 5 + 1);
    return bytes;
}

// keylib::Lumo's variables written in three chunks (0x84) and read back.
int LibrarySetVar(SimulatedKeys& sim)
{
    keylib::Lumo lumo;
    const std::vector<uint8_t> data = Pattern(600);
    const int code = lumo.SetVar(data, 0, 600, sim.DevicePath(0));
    if (code == 0) {
        std::vector<uint8_t> back(600);
        EXPECT_EQ(lumo.GetVar(back, 0, 600, sim.DevicePath(0)), 0);
        EXPECT_EQ(back, data);
    }
    return code;
}

// keylib::Lumo's EEPROM written in three chunks (0x8D).
int LibraryWriteEprom(SimulatedKeys& sim)
{
    keylib::Lumo lumo;
    return lumo.WriteEprom(Pattern(600), 0, 600, "FFFFFFFF", "FFFFFFFF", sim.DevicePath(0));
}

// keylib::Lumo's chip ID: a short command, whose exchange repeats nothing.
int LibraryChipId(SimulatedKeys& sim)
{
    keylib::Lumo lumo;
    std::string chipId;
    return lumo.GetChipID(chipId, sim.DevicePath(0));
}

// keyclient::Lumo's BIN download into the open key: a start and five blocks.
int ClientDownload(SimulatedKeys& sim)
{
    keyclient::Lumo lumo;
    const std::vector<uint8_t> bin = Pattern(1200);
    const keyclient::KeyPathBuffer firstKey{};
    const int code = lumo.DownLoadData(true, bin.data(), static_cast<int>(bin.size()), firstKey);
    if (code == 0) {
        EXPECT_EQ(sim.KeyState(0).client.bin, bin);
    }
    return code;
}

int ClientChipId(SimulatedKeys&)
{
    keyclient::Lumo lumo;
    keyclient::ChipIdText chipId{};
    const keyclient::KeyPathBuffer firstKey{};
    return lumo.GetChipID(chipId, firstKey);
}

// The BIN update program's whole update; the outcome's step and code as one number
// (step * 100000 + code) so that a table row names both.
int ProgramUpdate(SimulatedKeys& sim)
{
    TempFolder folder;
    const std::vector<uint8_t> bin = Pattern(1500);
    const std::string binFile = folder.File("update.bin");
    std::ofstream(binFile, std::ios::binary).write(reinterpret_cast<const char*>(bin.data()), bin.size());
    keyclient::Lumo lumo;
    const std::string code = keysim::ToHex(keysim::VerificationCode(sim.KeyState(0)));
    const binupdate::UpdateOutcome outcome = binupdate::UpdateBinFile(lumo, code, binFile);
    if (outcome.step == binupdate::UpdateStep::Updated) {
        EXPECT_EQ(sim.KeyState(0).client.bin, bin);
    } else {
        EXPECT_EQ(sim.Commands(0).back(), 0x88) << "the key opened for the update is closed again";
    }
    return static_cast<int>(outcome.step) * 100000 + outcome.code;
}

constexpr int Outcome(binupdate::UpdateStep step, int code) { return static_cast<int>(step) * 100000 + code; }

struct StormCase {
    const char* name;
    std::string scenario;
    bool keyOpen;  // the key opened for downloads beforehand
    std::function<int(SimulatedKeys&)> call;
    int result;
    int faults;      // time-outs the key gave (kUnbounded: at least ten)
    seconds within;  // the call ends within this, a time-out storm included
};

// A row is named by its name in test listings.
void PrintTo(const StormCase& c, std::ostream* out) { *out << c.name; }

class TimeoutStorm : public ::testing::TestWithParam<StormCase> {};

TEST_P(TimeoutStorm, EndsInTimeWithItsResultAndFreesTheKey)
{
    const StormCase& c = GetParam();
    SimulatedKeys sim(
        1, [&](keysim::ServerConfig& config) { config.keys[0].open = c.keyOpen; }, c.scenario);
    const auto started = Clock::now();
    const int result = c.call(sim);
    const auto took = Clock::now() - started;
    EXPECT_EQ(result, c.result);
    EXPECT_LT(took, c.within);
    std::cout << c.name << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, "
              << sim.Trace("fault", 0).size() << " time-outs\n";

    if (c.faults == kUnbounded)
        EXPECT_GE(sim.Trace("fault", 0).size(), 10u);
    else
        EXPECT_EQ(sim.Trace("fault", 0).size(), static_cast<size_t>(c.faults));
    EXPECT_TRUE(keysim::testing::KeyLockFreeWithin()) << "\"ex_sim\" was left held";
    EXPECT_TRUE(sim.EveryOpenClosed());
}

using binupdate::UpdateStep;

// keylib's transaction repeats a timed-out receive 64 times at most (within 3 s),
// keyclient's exchange for 3 s, 10 ms apart; keylib's short commands repeat nothing.
// A storm the client is to ride out stays a few times shorter than that window on a
// loaded machine too, where each repeat takes 30 ms and more.
INSTANTIATE_TEST_SUITE_P(
    Storms, TimeoutStorm,
    ::testing::Values(
        StormCase{"keylib SetVar, 63 time-outs on a chunk", "0 get_feature error 121 count 63 skip 1 command 84\n",
                  false, LibrarySetVar, 0, 63, seconds(5)},
        StormCase{"keylib SetVar, never stops timing out", "0 get_feature error 121 count * skip 1 command 84\n", false,
                  LibrarySetVar, keylib::result::ReceiveFailed, 64, seconds(5)},
        StormCase{"keylib WriteEprom, every send times out", "0 set_feature error 121 count * command 8D\n", false,
                  LibraryWriteEprom, keylib::result::SendFailed, 1, seconds(5)},
        StormCase{"keylib GetChipID, never stops timing out", "0 get_feature error 121 count *\n", false, LibraryChipId,
                  keylib::result::SendFailed, 1, seconds(5)},
        StormCase{"keyclient DownLoadData, 20 time-outs on blocks", "0 get_feature error 121 count 20 command 80\n",
                  true, ClientDownload, keyclient::kOk, 20, seconds(5)},
        StormCase{"keyclient DownLoadData, never stops timing out", "0 get_feature error 121 count * command 80\n",
                  true, ClientDownload, keyclient::kReceiveFailed, kUnbounded, seconds(8)},
        StormCase{"keyclient GetChipID, every send times out", "0 set_feature error 121 count *\n", false, ClientChipId,
                  keyclient::kSendFailed, 1, seconds(5)},
        StormCase{"update, 20 time-outs while the BIN goes in", "0 get_feature error 121 count 20 command 80\n", false,
                  ProgramUpdate, Outcome(UpdateStep::Updated, 0), 20, seconds(5)},
        StormCase{"update, the download's start never stops timing out", "0 get_feature error 121 count * command 81\n",
                  false, ProgramUpdate, Outcome(UpdateStep::DownloadFailed, keyclient::kReceiveFailed), kUnbounded,
                  seconds(8)}),
    [](const ::testing::TestParamInfo<StormCase>& row) {
        std::string name = row.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

}  // namespace
