// Every command of the key's command table, run by the workout (CommandWorkout.h), against
// the field table: what a command changes survives a save and load whole, each field's
// line names every command that changes it as a setter, and names as setters and readers
// only commands that set and read it. So a member that a command changes and that the field
// table lacks, or a help that misses a command, fails here.
#include "CommandWorkout.h"

#include <keysim/model/CommandFamilies.h>
#include <keysim/model/CommandTable.h>
#include <keysim/model/KeyModel.h>
#include <keysim/model/StateField.h>
#include <keysim/model/StateFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace keysim {
namespace {

constexpr const char* kFieldTable = "the field table (keysim/model/src/StateFile.cpp's StateFileFields() for a "
                                    "member of KeyState itself, else its family's <Family>StateFields())";

const CommandTable& Table()
{
    static const CommandTable table = [] {
        CommandTable t;
        RegisterAllCommandFamilies(t);
        return t;
    }();
    return table;
}

std::string Hex(uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string NameOf(uint8_t command)
{
    const CommandTable::Entry* entry = Table().Find(command);
    return (entry ? entry->name : std::string("?")) + " (" + Hex(command) + ")";
}

std::string Label(const WorkoutCase& c) { return NameOf(c.command) + " that " + c.what; }

KeyState Prepared(const WorkoutCase& c)
{
    KeyState state = WorkoutKey();
    if (c.prepare)
        c.prepare(state);
    return state;
}

struct Outcome {
    std::vector<uint8_t> answer;
    KeyState after;
};

// The command's request, made from `made` (the prepared state), received by a key in `state`.
Outcome RunCase(const WorkoutCase& c, const KeyState& made, const KeyState& state)
{
    KeyModel key(state);
    key.Receive(c.request(made), kWorkoutReportLength);
    return {key.PendingAnswer(kWorkoutReportLength), key.State()};
}

// Every field's saved text.
std::map<std::string, std::string> Saved(const KeyState& state)
{
    std::map<std::string, std::string> values;
    for (const StateField& field : StateFileFields())
        values[field.name] = field.format(state);
    return values;
}

bool Names(const std::vector<uint8_t>& commands, uint8_t command)
{
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The part of the state that holds a member the state file did not bring back, and
// where that part's lines of the field table are.
struct Part {
    const char* member;
    const char* lines;
};

Part PartThatDiffers(const KeyState& loaded, const KeyState& kept)
{
    if (!(loaded.client == kept.client))
        return {"ClientKeyState (ClientCommands.h)", "ClientStateFields() in keysim/model/src/ClientCommands.cpp"};
    if (!(loaded.registerEprom == kept.registerEprom))
        return {"RegisterEpromState (RegisterEpromCommands.h)",
                "RegisterEpromStateFields() in keysim/model/src/RegisterEpromState.cpp"};
    if (!(loaded.sm2 == kept.sm2))
        return {"Sm2KeyState (Sm2Commands.h)", "Sm2StateFields() in keysim/model/src/Sm2Commands.cpp"};
    if (!(loaded.program == kept.program))
        return {"KeyProgramState (KeyProgramCommands.h)",
                "KeyProgramStateFields() in keysim/model/src/KeyProgramCommands.cpp"};
    if (!(loaded.memory == kept.memory))
        return {"MemoryKeyState (MemoryCommands.h)", "MemoryStateFields() in keysim/model/src/MemoryCommands.cpp"};
    return {"KeyState itself (KeyState.h)", "StateFileFields() in keysim/model/src/StateFile.cpp"};
}

TEST(CommandWorkout, HasACaseForEveryCommandOfTheTable)
{
    std::set<uint8_t> worked;
    for (const WorkoutCase& c : WorkoutCases()) {
        worked.insert(c.command);
        EXPECT_NE(Table().Find(c.command), nullptr)
            << "the workout has a case for " << Hex(c.command) << ", which no command family registers";
    }
    for (const auto& [command, entry] : Table().Entries())
        EXPECT_TRUE(worked.count(command))
            << NameOf(command) << " has no case in the workout: add one to WorkoutCases() in "
            << "keysim/model/test/CommandWorkout.cpp, with a request that makes it change everything it keeps "
            << "(or, when it keeps nothing, one it answers), so that the state-file and --help checks reach it";
}

// The whole state after each command, read back from the state file into a key of other
// values, is the key's: a member that the field table lacks comes back with its default.
TEST(CommandWorkout, WhatEveryCommandChangesSurvivesASaveAndLoad)
{
    std::map<std::string, std::vector<std::string>> lostAfter;  // the part of the state lost, after which cases
    for (const WorkoutCase& c : WorkoutCases()) {
        const KeyState start = Prepared(c);
        const Outcome run = RunCase(c, start, start);
        std::vector<KeyState> loaded = {KeyState{}};
        ASSERT_NO_THROW(ParseStateFile(FormatStateFile({run.after}), loaded)) << Label(c);
        if (!(loaded[0] == run.after)) {
            const Part part = PartThatDiffers(loaded[0], run.after);
            lostAfter[std::string(part.member) + " has no line in the field table. Add its line to " + part.lines]
                .push_back(Label(c));
        }
    }
    for (const auto& [what, cases] : lostAfter)
        ADD_FAILURE() << "after " << cases.front() << " (and " << cases.size() - 1 << " other cases of the workout)"
                      << ", the state read back from the state file is not the key's: a member of " << what
                      << " (its name, kind, help, setters and readers), and its name to fuzz/state_file.dict";
}

// A command that changes a field is named among the field's setters, and each setter
// named changes it in one of its cases at least.
TEST(CommandWorkout, EachFieldNamesEveryCommandThatSetsIt)
{
    std::map<std::string, std::set<uint8_t>> setBy;
    for (const WorkoutCase& c : WorkoutCases()) {
        const KeyState start = Prepared(c);
        const auto before = Saved(start);
        const auto after = Saved(RunCase(c, start, start).after);
        for (const StateField& field : StateFileFields()) {
            if (before.at(field.name) == after.at(field.name))
                continue;
            setBy[field.name].insert(c.command);
            EXPECT_TRUE(Names(field.help.setters, c.command))
                << Label(c) << " changes the field " << field.name << ", whose line in " << kFieldTable
                << " does not name it among its setters: add cmd::" << Table().Find(c.command)->name
                << " to them, so that lumo-keysim --help says it sets the field";
        }
    }
    for (const StateField& field : StateFileFields())
        for (const uint8_t setter : field.help.setters)
            EXPECT_TRUE(setBy[field.name].count(setter))
                << "the field " << field.name << " names " << NameOf(setter)
                << " among its setters, but no workout case of it changes the field: take it off the setters in "
                << kFieldTable << ", or add a case to WorkoutCases() (keysim/model/test/CommandWorkout.cpp) in "
                << "which it does";
}

// The state with one field's saved value changed to another valid one.
std::optional<KeyState> WithFieldChanged(const KeyState& state, const StateField& field)
{
    const std::string saved = field.format(state);
    std::string other = saved;
    std::replace_if(
        other.begin(), other.end(), [](char c) { return c != '0'; }, '#');
    std::replace(other.begin(), other.end(), '0', '1');
    std::replace(other.begin(), other.end(), '#', '0');
    for (const std::string& candidate : {other, std::string("0"), std::string("1"), std::string("5A")}) {
        KeyState changed = state;
        if (field.parse(changed, candidate) && field.format(changed) != saved)
            return changed;
    }
    return std::nullopt;
}

// A reader named for a field answers, or changes the rest of the state, otherwise when
// only that field differs.
TEST(CommandWorkout, EachFieldNamesOnlyCommandsThatReadIt)
{
    for (const StateField& field : StateFileFields()) {
        for (const uint8_t reader : field.help.readers) {
            bool reads = false;
            for (const WorkoutCase& c : WorkoutCases()) {
                if (c.command != reader || reads)
                    continue;
                const KeyState start = Prepared(c);
                const std::optional<KeyState> changed = WithFieldChanged(start, field);
                ASSERT_TRUE(changed) << "no other value for " << field.name;
                const Outcome plain = RunCase(c, start, start);
                const Outcome other = RunCase(c, start, *changed);
                auto rest = [&field](const KeyState& s) {
                    auto values = Saved(s);
                    values.erase(field.name);
                    return values;
                };
                reads = plain.answer != other.answer || rest(plain.after) != rest(other.after);
            }
            EXPECT_TRUE(reads) << "the field " << field.name << " names " << NameOf(reader)
                               << " among its readers, but no workout case of it answers or acts otherwise when the "
                               << "field differs: take it off the readers in " << kFieldTable
                               << ", or add a case to WorkoutCases() (keysim/model/test/CommandWorkout.cpp) in "
                               << "which the field decides what it does";
        }
    }
}

}  // namespace
}  // namespace keysim
