// A key that answers garbage, short or not at all: one call of each command family
// gives a failure code, never a success, a crash or a hang, and leaves no open and
// no semaphore behind. The same for hostile hidraw nodes found by the key search.
#include "support/HostileHidraw.h"

#include <TempFolder.h>

#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/model/RegisterEpromCommands.h>
#include <keysim/testing/HostileScenarios.h>
#include <keysim/testing/KeyLockFree.h>
#include <keysim/testing/SimulatedKeys.h>
#include <keysim/testing/Sm2Example.h>

#include <keylib/KeyAccess.h>
#include <keylib/Lumo.h>
#include <platform/kernel.h>
#include <protocol/LumoProtocol.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keylib {
namespace {

using keysim::testing::SimulatedKeys;

const std::string kFresh = "FFFFFFFF";  // both halves of a fresh key's passwords
// A 32-hex-digit key string passed to SetCal_2 and SetCal_New.
const std::string kKey32 = "00112233445566778899AABBCCDDEEFF";

using keysim::testing::kSm2ExampleCipher;
using keysim::testing::kSm2ExamplePrivate;
using keysim::testing::kSm2ExampleX;
using keysim::testing::kSm2ExampleY;

// A key on which every call below succeeds while the key behaves: open, holding the
// example SM2 pair and an API parameter block.
void ReadyKey(keysim::ServerConfig& config)
{
    // Only key 0 is prepared, since every simulator here holds one key.
    keysim::KeyState& key = config.keys[0];
    key.open = true;
    for (const auto& [field, hex] :
         {std::pair{&key.sm2.privateKey, &kSm2ExamplePrivate}, std::pair{&key.sm2.publicX, &kSm2ExampleX},
          std::pair{&key.sm2.publicY, &kSm2ExampleY}}) {
        // ParseHex's result is dereferenced without a check, so each example string must parse;
        // the bytes are copied from the start of each field.
        const std::vector<uint8_t> bytes = *keysim::ParseHex(*hex);
        std::copy(bytes.begin(), bytes.end(), field->begin());
    }
    // 300 bytes, so GetApiParam has a block to read into its 1024-byte buffer.
    key.program.apiParams.assign(300, 0x5A);
}

std::string VerificationCodeOf(const SimulatedKeys& sim)
{
    // The code is computed by the simulator from key 0's state and then rendered as two upper-case
    // hex digits per byte; the three-char buffer holds two digits and the terminator.
    const auto code = keysim::VerificationCode(sim.KeyState(0));
    std::string text;
    for (const uint8_t byte : code) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

int32_t RegisterAnswerOf(const SimulatedKeys& sim, uint8_t command, int32_t value)
{
    // The answer the simulator derives from key 0's chip ID for this command and value, cast bit
    // for bit to int32_t, so a search row can pass the answer a well-behaved key gives.
    return static_cast<int32_t>(keysim::RegisterAnswer(sim.KeyState(0).chipId, command, static_cast<uint32_t>(value)));
}

// A BIN file of 300 bytes, for DownLoadBinFile.
const std::string& BinFile()
{
    // Function-local statics: the folder and file are made on the first call and kept for the rest
    // of the run, so every DownLoadBinFile row reads the same file.
    static const TempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.File("hostile.bin");
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned.
        std::ofstream(file, std::ios::binary) << std::string(300, 'B');
        return file;
    }();
    return path;
}

// What a call exchanges with the key, and so which faults that take an answer away
// leave it all it needs.
enum class Exchange {
    RequestAndAnswer,  // a request and its answer: every such fault fails it
    OneByteAnswer,     // as RequestAndAnswer, but a 1-byte answer is all of its answer
    RequestOnly,       // a register write, which reads no answer
    AnswerOnly,        // the register read: no request, its one read before any other
    None,              // the key search, which opens no key: only a key that is gone fails it
};

bool TakesWhatItNeeds(Exchange exchange, std::string_view fault)
{
    // Faults are scenario strings matched by substring, so a word counts only if it appears
    // literally in the fault text.
    const auto names = [fault](std::string_view word) { return fault.find(word) != std::string_view::npos; };
    switch (exchange) {
    case Exchange::RequestAndAnswer: return true;
    // A one-byte short answer still gives these calls all they read. The trailing space keeps
    // "short 1 " from matching a longer count such as "short 12".
    case Exchange::OneByteAnswer: return !names("short 1 ");
    // A register write reads nothing back, so only a fault on the request itself, on the report
    // length, or a key gone before the first exchange must fail it.
    case Exchange::RequestOnly: return names("set_feature") || names("report_length") || names("unplug_after 0");
    // The read sends no request, so a set_feature fault leaves it whole, as does a key unplugged
    // only after its one read.
    case Exchange::AnswerOnly: return !names("set_feature") && !names("unplug_after 1");
    // The search opens nothing, so only a key gone from the start is a fault it must report.
    case Exchange::None: return names("unplug_after 0");
    }
    // Reached only with a value outside the enumerators; returning true makes such a row expected
    // to fail under every fault.
    return true;
}

// One call of each public keylib::Lumo method that reaches a key, named as Lumo.h
// declares it (LumoMethodsThatReachAKey holds the rows to that header).
struct FamilyCall {
    const char* family;
    const char* method;
    // The simulator is passed so that a row can build arguments from key 0's state, such as its
    // verification code or a register answer.
    std::function<ResultCode(Lumo&, const SimulatedKeys&)> call;
    // With the default, every fault that takes an answer away must fail the call.
    Exchange exchange = Exchange::RequestAndAnswer;
};

std::vector<FamilyCall> FamilyCalls()
{
    using S = const SimulatedKeys&;
    // Method strings must equal the names in Lumo.h, because EveryMethodThatReachesAKeyHasItsRow
    // compares them with the parsed declarations. Every row must also return Success on ReadyKey
    // for EveryFamilyWorksOnAWellBehavedKey.
    return {
        {"identity", "NT_GetIDVersion",
         [](Lumo& l, S) {
             int16_t version = 0;
             return l.NT_GetIDVersion(version, "");
         },
         Exchange::OneByteAnswer},
        {"identity", "GetID",
         [](Lumo& l, S) {
             int32_t id1 = 0;
             int32_t id2 = 0;
             return l.GetID(id1, id2, "");
         }},
        {"identity", "NT_GetVersionEx",
         [](Lumo& l, S) {
             int16_t version = 0;
             return l.NT_GetVersionEx(version, "");
         },
         Exchange::OneByteAnswer},
        {"identity", "SetID", [](Lumo& l, S) { return l.SetID("0102030405060708", ""); }},
        {"identity", "GetProduceDate",
         [](Lumo& l, S) {
             std::string date;
             return l.GetProduceDate(date, "");
         }},
        {"identity", "ReSet", [](Lumo& l, S) { return l.ReSet(""); }},
        {"identity", "GetChipID",
         [](Lumo& l, S) {
             std::string chip;
             return l.GetChipID(chip, "");
         }},
        {"identity", "SetHidOnly", [](Lumo& l, S) { return l.SetHidOnly(false, ""); }, Exchange::OneByteAnswer},
        {"identity", "SetUReadOnly", [](Lumo& l, S) { return l.SetUReadOnly(""); }, Exchange::OneByteAnswer},
        {"register", "sRead",
         [](Lumo& l, S) {
             int32_t value = 0;
             return l.sRead(value, "");
         },
         Exchange::AnswerOnly},
        {"register", "sWrite", [](Lumo& l, S) { return l.sWrite(0x1234, ""); }, Exchange::RequestOnly},
        {"register", "sWrite_2", [](Lumo& l, S) { return l.sWrite_2(0x1234, ""); }, Exchange::RequestOnly},
        {"register", "sWriteEx",
         [](Lumo& l, S) {
             int32_t value = 0;
             return l.sWriteEx(0x1234, value, "");
         }},
        {"register", "sWrite_2Ex",
         [](Lumo& l, S) {
             int32_t value = 0;
             return l.sWrite_2Ex(0x1234, value, "");
         }},
        {"register", "sWriteEx_New",
         [](Lumo& l, S) {
             int32_t value = 0;
             return l.sWriteEx_New(0x1234, value, "");
         }},
        {"register", "sWrite_2Ex_New",
         [](Lumo& l, S) {
             int32_t value = 0;
             return l.sWrite_2Ex_New(0x1234, value, "");
         }},
        {"register (search)", "FindPort",
         [](Lumo& l, S) {
             std::string path;
             return l.FindPort(0, path);
         },
         Exchange::None},
        {"register (search)", "FindPort_2",
         [](Lumo& l, S sim) {
             std::string path;
             // The third argument is the answer key 0 gives for WriteRegister1 with value 7, so
             // the search can match the simulated key; FindPort_3 does the same with
             // WriteRegister1New.
             return l.FindPort_2(0, 7, RegisterAnswerOf(sim, protocol::cmd::WriteRegister1, 7), path);
         }},
        {"register (search)", "FindPort_3",
         [](Lumo& l, S sim) {
             std::string path;
             return l.FindPort_3(0, 7, RegisterAnswerOf(sim, protocol::cmd::WriteRegister1New, 7), path);
         }},
        {"user memory", "QReadEx",
         [](Lumo& l, S) {
             std::vector<uint8_t> out(300);
             return l.QReadEx(out, 0, 300, kFresh, kFresh, "");
         }},
        {"user memory", "QWriteEx",
         [](Lumo& l, S) { return l.QWriteEx(std::vector<uint8_t>(300, 0x11), 0, 300, kFresh, kFresh, ""); }},
        {"user memory", "QRead",
         [](Lumo& l, S) {
             uint8_t byte = 0;
             return l.QRead(byte, 3, kFresh, kFresh, "");
         }},
        {"user memory", "QWrite", [](Lumo& l, S) { return l.QWrite(0x11, 3, kFresh, kFresh, ""); }},
        {"user memory", "SetReadPassword",
         [](Lumo& l, S) { return l.SetReadPassword(kFresh, kFresh, kFresh, kFresh, ""); }},
        {"user memory", "SetWritePassword",
         [](Lumo& l, S) { return l.SetWritePassword(kFresh, kFresh, kFresh, kFresh, ""); }},
        {"user memory", "QWriteString", [](Lumo& l, S) { return l.QWriteString("text", 0, kFresh, kFresh, ""); }},
        {"user memory", "QReadString",
         [](Lumo& l, S) {
             std::string text;
             return l.QReadString(text, 0, 4, kFresh, kFresh, "");
         }},
        {"algorithm", "SetCal_2", [](Lumo& l, S) { return l.SetCal_2(kKey32, ""); }},
        {"algorithm", "Cal",
         [](Lumo& l, S) {
             std::vector<uint8_t> out(8);
             return l.Cal(std::vector<uint8_t>(8, 0x11), out, "");
         }},
        {"algorithm", "EncString",
         [](Lumo& l, S) {
             std::string out;
             return l.EncString("text", out, "");
         }},
        {"algorithm", "SetCal_New", [](Lumo& l, S) { return l.SetCal_New(kKey32, ""); }},
        {"algorithm", "Cal_New",
         [](Lumo& l, S) {
             std::vector<uint8_t> out(8);
             return l.Cal_New(std::vector<uint8_t>(8, 0x11), out, "");
         }},
        {"algorithm", "EncString_New",
         [](Lumo& l, S) {
             std::string out;
             return l.EncString_New("text", out, "");
         }},
        {"algorithm", "SetCal", [](Lumo& l, S) { return l.SetCal(kFresh, kFresh, "00000000", "11111111", ""); }},
        {"SM2", "QZ_GenKeyPair",
         [](Lumo& l, S) {
             std::string pri;
             std::string x;
             std::string y;
             return l.QZ_GenKeyPair(pri, x, y, "");
         }},
        {"SM2", "Set_SM2_KeyPair",
         [](Lumo& l, S) { return l.Set_SM2_KeyPair(kSm2ExamplePrivate, kSm2ExampleX, kSm2ExampleY, "user", ""); }},
        {"SM2", "Get_SM2_PubKey",
         [](Lumo& l, S) {
             std::string x;
             std::string y;
             std::string name;
             return l.Get_SM2_PubKey(x, y, name, "");
         }},
        {"SM2", "SM2_EncBuf",
         [](Lumo& l, S) {
             std::vector<uint8_t> in(200, 0x11);
             std::vector<uint8_t> out(200 + 2 * 97);
             return l.SM2_EncBuf(in, out, 200, "");
         }},
        {"SM2", "SM2_DecBuf",
         [](Lumo& l, S) {
             // The example cipher text is parsed to bytes, and its length, narrowed to int16_t, is
             // passed as the count; the output is as long as the input.
             std::vector<uint8_t> in = *keysim::ParseHex(kSm2ExampleCipher);
             std::vector<uint8_t> out(in.size());
             return l.SM2_DecBuf(in, out, static_cast<int16_t>(in.size()), "123456", "");
         }},
        {"SM2", "SM2_EncString",
         [](Lumo& l, S) {
             std::string out;
             return l.SM2_EncString("text", out, "");
         }},
        {"SM2", "SM2_DecString",
         [](Lumo& l, S) {
             std::string out;
             return l.SM2_DecString(kSm2ExampleCipher, out, "123456", "");
         }},
        {"SM2", "QzSetPin", [](Lumo& l, S) { return l.QzSetPin("123456", "654321", ""); }},
        {"download", "DownLoadBinFile", [](Lumo& l, S) { return l.DownLoadBinFile(false, BinFile(), ""); }},
        {"download", "DownLoadData",
         [](Lumo& l, S) { return l.DownLoadData(false, std::vector<uint8_t>(300, 0x42), 300, ""); }},
        {"download", "SetDownLodKey",
         [](Lumo& l, S) {
             std::string code;
             return l.SetDownLodKey("", "new key", code, "");
         }},
        {"download", "OpenKey", [](Lumo& l, S sim) { return l.OpenKey(VerificationCodeOf(sim), ""); }},
        {"download", "CloseKey", [](Lumo& l, S) { return l.CloseKey(""); }},
        {"download", "FindLumo",
         [](Lumo& l, S sim) {
             std::string path;
             return l.FindLumo(0, VerificationCodeOf(sim), path);
         }},
        {"download", "GetFuncVer",
         [](Lumo& l, S) {
             int16_t version = 0;
             return l.GetFuncVer(version, "");
         }},
        {"key program", "RunFuntion", [](Lumo& l, S) { return l.RunFuntion("Increment", ""); }},
        {"key program", "SetVar", [](Lumo& l, S) { return l.SetVar(std::vector<uint8_t>(600, 0x11), 0, 600, ""); }},
        {"key program", "GetVar",
         [](Lumo& l, S) {
             std::vector<uint8_t> out(600);
             return l.GetVar(out, 0, 600, "");
         }},
        {"key program", "SetApiParam",
         [](Lumo& l, S) { return l.SetApiParam(std::vector<uint8_t>(300, 0x11), 300, ""); }},
        {"key program", "GetApiParam",
         [](Lumo& l, S) {
             std::vector<uint8_t> out(1024);
             return l.GetApiParam(out, "");
         }},
        {"EEPROM", "WriteEprom",
         [](Lumo& l, S) { return l.WriteEprom(std::vector<uint8_t>(300, 0x11), 0, 300, kFresh, kFresh, ""); }},
        {"EEPROM", "ReadEprom",
         [](Lumo& l, S) {
             std::vector<uint8_t> out(300);
             return l.ReadEprom(out, 0, 300, kFresh, kFresh, "");
         }},
        {"EEPROM", "NewSetReadPassword",
         [](Lumo& l, S) { return l.NewSetReadPassword(kFresh, kFresh, kFresh, kFresh, ""); }},
        {"EEPROM", "NewSetWritePassword",
         [](Lumo& l, S) { return l.NewSetWritePassword(kFresh, kFresh, kFresh, kFresh, ""); }},
    };
}

// Used in SCOPED_TRACE, giving for example "identity (GetID)".
std::string Label(const FamilyCall& c) { return std::string(c.family) + " (" + c.method + ")"; }

// The public methods of keylib::Lumo that take a key's path (Path, InPath) or find one
// (OutPath, KeyPath), as keylib/include/keylib/Lumo.h declares them.
std::set<std::string> LumoMethodsThatReachAKey()
{
    // The header is found relative to this source file's compile-time path. If it cannot be read,
    // the text is empty, the set comes back empty, and the size floor in the test below fails.
    const std::string header = (std::filesystem::path(__FILE__).parent_path() / "../include/keylib/Lumo.h").string();
    std::ifstream in(header);
    EXPECT_TRUE(in) << "cannot read " << header;
    std::stringstream text;
    text << in.rdbuf();
    std::string declarations = text.str();
    // Only text before the first "private:" is scanned; with none, substr keeps the whole header.
    declarations = declarations.substr(0, declarations.find("private:"));
    // Each declaration "Name(parameters) [const];" whose parameters name a path.
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    // Steps back over whitespace from a position and returns where the blanks begin, stopping at
    // 0.
    auto skipBlanksBack = [&](size_t at) {
        while (at > 0 && std::isspace(static_cast<unsigned char>(declarations[at - 1])) != 0)
            --at;
        return at;
    };
    std::set<std::string> methods;
    // Each ';' ends a candidate, worked back to a name and a parameter list. For example, in "R
    // Foo(int a, std::string& KeyPath) const;" the const is dropped, the list is "int a,
    // std::string& KeyPath", the name is Foo, and KeyPath marks it.
    for (size_t end = declarations.find(';'); end != std::string::npos; end = declarations.find(';', end + 1)) {
        size_t at = skipBlanksBack(end);
        // A trailing const is stripped only as a whole word, so a name that merely ends in "const"
        // is kept.
        if (at >= 5 && declarations.compare(at - 5, 5, "const") == 0 && (at == 5 || !isWord(declarations[at - 6])))
            at = skipBlanksBack(at - 5);
        // A ';' not preceded by ')' ends something other than a method declaration, such as a
        // field or a using, and is skipped.
        if (at == 0 || declarations[at - 1] != ')')
            continue;
        const size_t close = at - 1;
        // The nearest parenthesis before the closing one must open the list; nested parentheses in
        // the parameters make it a ')' and the declaration is skipped.
        const size_t open = declarations.find_last_of("()", close - 1);
        if (open == std::string::npos || declarations[open] != '(')
            continue;
        size_t nameStart = open;
        while (nameStart > 0 && isWord(declarations[nameStart - 1]))
            --nameStart;
        // No word before the '(' means there is no method name to record.
        if (nameStart == open)
            continue;
        std::istringstream parameters(declarations.substr(open + 1, close - open - 1));
        bool namesAPath = false;
        // Every non-word character becomes a blank, so "std::string&" splits into std and string.
        // Only a whole word equal to one of the four path names counts; a word like PathLength
        // does not.
        for (std::string word; parameters >> word;) {
            std::string plain;
            for (char c : word)
                plain += isWord(c) ? c : ' ';
            std::istringstream words(plain);
            for (std::string one; words >> one;)
                namesAPath = namesAPath || one == "Path" || one == "InPath" || one == "OutPath" || one == "KeyPath";
        }
        if (namesAPath)
            methods.insert(declarations.substr(nameStart, open - nameStart));
    }
    return methods;
}

// Every method that reaches a key has its row, so that a new method is run against the
// hostile keys below as soon as it is declared.
TEST(HostileKey, EveryMethodThatReachesAKeyHasItsRow)
{
    const std::set<std::string> declared = LumoMethodsThatReachAKey();
    // The floor catches a parser that silently finds nothing, for example when the header cannot
    // be read.
    EXPECT_GE(declared.size(), 50u);
    std::set<std::string> rows;
    // insert's second member is false for a method already seen, which flags a duplicate row.
    for (const FamilyCall& c : FamilyCalls())
        EXPECT_TRUE(rows.insert(c.method).second) << c.method << " has two rows in FamilyCalls()";
    // Both directions are checked: each declared method needs a row, and each row needs a declared
    // method.
    for (const std::string& name : declared)
        EXPECT_TRUE(rows.count(name))
            << "keylib::Lumo::" << name << " reaches a key but has no row in FamilyCalls() "
            << "(keylib/test/HostileKeyTest.cpp): add one that calls it as a caller would, with arguments that "
            << "succeed on ReadyKey(), so that garbage, short and missing answers are tried on it";
    for (const std::string& name : rows)
        EXPECT_TRUE(declared.count(name)) << "FamilyCalls() has a row for " << name
                                          << ", which keylib/include/keylib/Lumo.h declares no more (or not with "
                                          << "a path): rename the row, or remove it";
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
        SCOPED_TRACE(Label(c));
        // A fresh one-key simulator and a fresh Lumo for each row, so no state from one call
        // reaches the next.
        SimulatedKeys sim(1, ReadyKey);
        Lumo lumo;
        EXPECT_EQ(c.call(lumo, sim), result::Success);
    }
}

TEST(HostileKey, AnAnswerTakenAwayFailsEveryFamily)
{
    // Every fault is tried against every row, each on a new simulator. The result is checked only
    // when TakesWhatItNeeds says the fault took something the call needs, but duration and the key
    // being left free are checked every time.
    for (const char* fault : keysim::testing::kAnswerTakenAwayFaults) {
        for (const FamilyCall& c : FamilyCalls()) {
            SCOPED_TRACE(std::string(fault) + Label(c));
            SimulatedKeys sim(1, ReadyKey, fault);
            Lumo lumo;
            const auto start = std::chrono::steady_clock::now();
            const ResultCode code = c.call(lumo, sim);
            if (TakesWhatItNeeds(c.exchange, fault)) {
                EXPECT_NE(code, result::Success);
            }
            // Ten seconds bounds the call, so a wait for an answer that never comes shows as a
            // failure, not a hang.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            ExpectTheKeyLeftFree(sim);
        }
    }
}

TEST(HostileKey, GarbageAnswersEndTheCallAndNothingGoesOutCut)
{
    for (const keysim::testing::GarbageFault& fault : keysim::testing::kGarbageFaults) {
        for (const FamilyCall& c : FamilyCalls()) {
            SCOPED_TRACE(std::string(fault.scenario) + Label(c));
            SimulatedKeys sim(1, ReadyKey, fault.scenario);
            Lumo lumo;
            const auto start = std::chrono::steady_clock::now();
            // The result is not checked, since garbage may still parse as an answer; only
            // duration, request length and the key being left free are checked.
            c.call(lumo, sim);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            // No request sent to key 0 may be longer than the report length the scenario declares.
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
        // The refused answer gives BadStatus, and chip is filled with 32 '0' characters.
        EXPECT_EQ(lumo.GetChipID(chip, ""), result::BadStatus);
        EXPECT_EQ(chip, std::string(32, '0'));
        // A single fault entry shows the scenario fired once, on this call.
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
    // LUMO_KEYSIM_DIR points at an empty temporary folder for the whole test and is restored when
    // folder goes out of scope.
    ScopedEnvironment folder("LUMO_KEYSIM_DIR", noSimulator.Path());
    for (const HostileNode& node : platform::testing::HostileNodes()) {
        SCOPED_TRACE(node.name);
        HostileHidraw hidraw(node);
        {
            // The replaced system calls apply only inside this block; the descriptor count below
            // is read after they are removed.
            platform::testing::ScopedSysCalls inForce(hidraw);
            std::string path;
            const ResultCode found = FindPort(0, path);
            // A node whose raw info cannot be read is not taken as a key, so the search gives
            // NoKey and there is no path to read.
            if (node.hostility == platform::testing::Hostility::RawInfoFails) {
                EXPECT_EQ(found, result::NoKey);
                continue;
            }
            // ASSERT ends the test at the first node the search fails to report, because the chip
            // read below needs its path.
            ASSERT_EQ(found, result::Success);
            std::string chip;
            const ResultCode read = GetChipID(chip, path);
            // A node that answers gives its report bytes as the chip ID; one that does not fails
            // and zero-fills chip, as a refused answer does.
            if (node.answers) {
                EXPECT_EQ(read, result::Success);
                EXPECT_EQ(chip, "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A");  // the node's report, as far as it was asked
            } else {
                EXPECT_NE(read, result::Success);
                EXPECT_EQ(chip, std::string(32, '0'));
            }
        }
        // Every descriptor the search and the read opened on the fake must be closed again.
        EXPECT_EQ(hidraw.Fake().OpenDescriptors(), 0u);
    }
}

}  // namespace
}  // namespace keylib
