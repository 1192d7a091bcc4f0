// A key that answers garbage, short or not at all: one call of each of the client's
// command groups gives a failure code, never a success, a crash or a hang, and leaves
// no open and no semaphore behind. The same for hostile hidraw nodes.
#include "PathBuffer.h"
#include "support/HostileHidraw.h"

#include <TempFolder.h>

#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/SimulatedKeys.h>

#include <keyclient/KeyHold.h>
#include <keyclient/Lumo.h>
#include <keyclient/ResultCode.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace keyclient {
namespace {

using keysim::testing::SimulatedKeys;
using test::Path;

struct GroupCall {
    const char* group;
    std::function<int(Lumo&, const SimulatedKeys&, const Path&)> call;
};

std::vector<GroupCall> GroupCalls()
{
    return {
        {"GetChipID",
         [](Lumo& l, const SimulatedKeys&, const Path& key) {
             ChipIdText chip;
             return l.GetChipID(chip, key);
         }},
        {"GetID",
         [](Lumo& l, const SimulatedKeys&, const Path& key) {
             int32_t id1 = 0;
             int32_t id2 = 0;
             return l.GetID(id1, id2, key);
         }},
        {"GetFuncVer",
         [](Lumo& l, const SimulatedKeys&, const Path& key) {
             int16_t version = 0;
             return l.GetFuncVer(version, key);
         }},
        {"GetDownloadCode",
         [](Lumo& l, const SimulatedKeys&, const Path& key) {
             CodeText code;
             return l.GetDownloadCode(code, key);
         }},
        {"GetCosInfo",
         [](Lumo& l, const SimulatedKeys&, const Path& key) {
             CosInfoBuffer cos;
             return l.GetCosInfo(cos, key);
         }},
        {"OpenKey",
         [](Lumo& l, const SimulatedKeys& sim, const Path& key) {
             return l.OpenKey(keysim::ToHex(keysim::VerificationCode(sim.KeyState(0))).c_str(), key);
         }},
        {"WriteArea (pages until the key ends the area)",
         [](Lumo& l, const SimulatedKeys&, const Path& key) {
             const std::vector<uint8_t> data(2048, 0x3C);
             return l.WriteArea(0, data.data(), data.size(), key);
         }},
        {"DownLoadData",
         [](Lumo& l, const SimulatedKeys&, const Path& key) {
             const std::vector<uint8_t> data(100, 0x42);
             return l.DownLoadData(false, data.data(), static_cast<int>(data.size()), key);
         }},
    };
}

// The key is open, so the calls that need it (areas, download) succeed on a well-behaved key.
void OpenTheKey(keysim::ServerConfig& config) { config.keys[0].open = true; }

void ExpectTheKeyLeftFree(const SimulatedKeys& sim)
{
    EXPECT_TRUE(sim.EveryOpenClosed());
    const KeyHold next;  // waits for "ex_sim" as every operation does
    EXPECT_TRUE(next.Held());
}

TEST(HostileKey, EveryGroupWorksOnAWellBehavedKey)
{
    for (const GroupCall& c : GroupCalls()) {
        SCOPED_TRACE(c.group);
        SimulatedKeys sim(1, OpenTheKey);
        Lumo lumo;
        EXPECT_EQ(c.call(lumo, sim, Path()), kOk);
    }
}

TEST(HostileKey, AnAnswerTakenAwayFailsEveryGroup)
{
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        for (const GroupCall& c : GroupCalls()) {
            SCOPED_TRACE(std::string(fault) + c.group);
            SimulatedKeys sim(1, OpenTheKey, fault);
            Lumo lumo;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_NE(c.call(lumo, sim, Path()), kOk);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            ExpectTheKeyLeftFree(sim);
        }
    }
}

TEST(HostileKey, GarbageAnswersEndTheCallAndNothingGoesOutCut)
{
    for (const keysim::testing::GarbageFault& fault : keysim::testing::kGarbageFaults) {
        for (const GroupCall& c : GroupCalls()) {
            SCOPED_TRACE(std::string(fault.scenario) + c.group);
            SimulatedKeys sim(1, OpenTheKey, fault.scenario);
            Lumo lumo;
            const auto start = std::chrono::steady_clock::now();
            c.call(lumo, sim, Path());
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            EXPECT_LE(sim.LongestRequest(0), fault.reportLength);
            ExpectTheKeyLeftFree(sim);
        }
    }
}

// Over a drive path an answer cut short is a failed receive for every group too.
TEST(HostileKey, OverADrivePathAShortAnswerFailsEveryGroup)
{
    for (const char* fault : {"drive-E short 0 count *\n", "drive-E short 1 count *\n"}) {
        for (const GroupCall& c : GroupCalls()) {
            SCOPED_TRACE(std::string(fault) + c.group);
            SimulatedKeys sim(
                1,
                [](keysim::ServerConfig& config) {
                    OpenTheKey(config);
                    config.devices[0].drive = 'E';
                },
                fault);
            Lumo lumo;
            EXPECT_EQ(c.call(lumo, sim, Path("\\\\.\\E:")), kReceiveFailed);
            EXPECT_FALSE(sim.Trace("scsi_read", 0).empty());
            ExpectTheKeyLeftFree(sim);
        }
    }
}

// Hostile hidraw nodes: the search reports what it finds, and a command on such a key
// fails (or reads the whole report the node gave), with every node closed again.
TEST(HostileHidrawKey, TheSearchAndTheChipIdFailClearly)
{
    using platform::testing::HostileHidraw;
    using platform::testing::HostileNode;
    TempFolder noSimulator;
    ScopedEnvironment folder("LUMO_KEYSIM_DIR", noSimulator.Path());
    for (const HostileNode& node : platform::testing::HostileNodes()) {
        SCOPED_TRACE(node.name);
        HostileHidraw hidraw(node);
        {
            platform::testing::ScopedSysCalls inForce(hidraw);
            Lumo lumo;
            Path path;
            const int found = lumo.FindPort(0, path);
            if (node.hostility == platform::testing::Hostility::RawInfoFails) {
                EXPECT_EQ(found, kNoKey);
                continue;
            }
            ASSERT_EQ(found, kOk);
            ChipIdText chip;
            const int read = lumo.GetChipID(chip, path);
            if (node.answers) {
                EXPECT_EQ(read, kOk);
                EXPECT_EQ(std::string(chip), "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A");
            } else {
                EXPECT_NE(read, kOk);
                EXPECT_EQ(std::string(chip), std::string(32, '0'));
            }
        }
        EXPECT_EQ(hidraw.Fake().OpenDescriptors(), 0u);
    }
}

}  // namespace
}  // namespace keyclient
