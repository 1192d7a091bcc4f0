// A key that answers garbage, short or not at all: one call of each command family
// gives a failure code, never a success, a crash or a hang, and leaves no open and
// no semaphore behind. The same for hostile hidraw nodes found by the key search.
#include "support/HostileHidraw.h"

#include <TempFolder.h>

#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/KeyLockFree.h>
#include <keysim/testing/SimulatedKeys.h>

#include <keylib/KeyAccess.h>
#include <keylib/Lumo.h>
#include <platform/kernel.h>
#include <protocol/LumoProtocol.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::SimulatedKeys;

const std::string kFresh = "FFFFFFFF";  // both halves of a fresh key's passwords

struct FamilyCall {
    const char* family;
    std::function<ResultCode(Lumo&)> call;
};

std::vector<FamilyCall> FamilyCalls()
{
    return {
        {"identity (GetChipID)",
         [](Lumo& l) {
             std::string chip;
             return l.GetChipID(chip, "");
         }},
        {"identity (GetID)",
         [](Lumo& l) {
             int32_t id1 = 0;
             int32_t id2 = 0;
             return l.GetID(id1, id2, "");
         }},
        {"register (sWriteEx)",
         [](Lumo& l) {
             int32_t value = 0;
             return l.sWriteEx(0x1234, value, "");
         }},
        {"user memory (QReadEx, two blocks)",
         [](Lumo& l) {
             std::vector<uint8_t> out(300);
             return l.QReadEx(out, 0, 300, kFresh, kFresh, "");
         }},
        {"algorithm (Cal)",
         [](Lumo& l) {
             std::vector<uint8_t> out(8);
             return l.Cal(std::vector<uint8_t>(8, 0x11), out, "");
         }},
        {"SM2 (Get_SM2_PubKey)",
         [](Lumo& l) {
             std::string x;
             std::string y;
             std::string name;
             return l.Get_SM2_PubKey(x, y, name, "");
         }},
        {"key program (GetVar, chunked)",
         [](Lumo& l) {
             std::vector<uint8_t> out(600);
             return l.GetVar(out, 0, 600, "");
         }},
        {"EEPROM (ReadEprom, chunked)",
         [](Lumo& l) {
             std::vector<uint8_t> out(300);
             return l.ReadEprom(out, 0, 300, kFresh, kFresh, "");
         }},
    };
}

// The call left the key free: every open closed and "ex_sim" can be taken (other
// tests of the machine may hold it a while).
void ExpectTheKeyLeftFree(const SimulatedKeys& sim)
{
    EXPECT_TRUE(sim.EveryOpenClosed());
    EXPECT_TRUE(keysim::testing::KeyLockFreeWithin());
}

TEST(HostileKey, EveryFamilyWorksOnAWellBehavedKey)
{
    for (const FamilyCall& c : FamilyCalls()) {
        SCOPED_TRACE(c.family);
        SimulatedKeys sim(1);
        Lumo lumo;
        EXPECT_EQ(c.call(lumo), result::Success);
    }
}

TEST(HostileKey, AnAnswerTakenAwayFailsEveryFamily)
{
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        for (const FamilyCall& c : FamilyCalls()) {
            SCOPED_TRACE(std::string(fault) + c.family);
            SimulatedKeys sim(1, {}, fault);
            Lumo lumo;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_NE(c.call(lumo), result::Success);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            ExpectTheKeyLeftFree(sim);
        }
    }
}

TEST(HostileKey, GarbageAnswersEndTheCallAndNothingGoesOutCut)
{
    for (const keysim::testing::GarbageFault& fault : keysim::testing::kGarbageFaults) {
        for (const FamilyCall& c : FamilyCalls()) {
            SCOPED_TRACE(std::string(fault.scenario) + c.family);
            SimulatedKeys sim(1, {}, fault.scenario);
            Lumo lumo;
            const auto start = std::chrono::steady_clock::now();
            c.call(lumo);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            EXPECT_LE(sim.LongestRequest(0), fault.reportLength);
            ExpectTheKeyLeftFree(sim);
        }
    }
}

// A chip ID read through an answer whose byte 0 is not the key's marker is no chip ID.
TEST(HostileKey, AMarkerThatIsNotTheKeysFailsTheChipId)
{
    for (const char* fault : {"0 no_marker\n", "0 answer_byte 0 21\n"}) {
        SCOPED_TRACE(fault);
        SimulatedKeys sim(1, {}, fault);
        Lumo lumo;
        std::string chip;
        EXPECT_EQ(lumo.GetChipID(chip, ""), result::BadStatus);
        EXPECT_EQ(chip, std::string(32, '0'));
        EXPECT_EQ(sim.Trace("fault", 0).size(), 1u);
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
            std::string path;
            const ResultCode found = FindPort(0, path);
            if (node.hostility == platform::testing::Hostility::RawInfoFails) {
                EXPECT_EQ(found, result::NoKey);
                continue;
            }
            ASSERT_EQ(found, result::Success);
            std::string chip;
            const ResultCode read = GetChipID(chip, path);
            if (node.answers) {
                EXPECT_EQ(read, result::Success);
                EXPECT_EQ(chip, "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A");  // the node's report, as far as it was asked
            } else {
                EXPECT_NE(read, result::Success);
                EXPECT_EQ(chip, std::string(32, '0'));
            }
        }
        EXPECT_EQ(hidraw.Fake().OpenDescriptors(), 0u);
    }
}

}  // namespace
}  // namespace keylib
