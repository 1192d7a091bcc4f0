// One saved field of a key's state: the state file (StateFile.h) writes and reads it,
// `lumo-keysim --help` lists it. The fields of KeyState itself are the table in
// StateFile.cpp; a command family that keeps state of its own gives its fields with
// its <Family>StateFields(), which that table takes in. The usual kinds of field (hex
// bytes, a flag, a decimal number) are made by keysim/model/src/StateFieldKinds.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace keysim {

struct KeyState;

// What --help says of a field: the value's form and meaning, then the command bytes
// (protocol::cmd) that set it and those that read it, which the help writes out in hex.
// A setter is a command that changes the field; a reader one whose answer, or what it
// does to the rest of the state, the field decides. Both lists are held to the command
// table by keysim_model_test (CommandWorkoutTest.cpp): a command that changes a field
// the field's line does not name as a setter fails it, as does a named setter or reader
// that does not set or read it. Fields side by side with the same help share one entry
// of the list.
struct StateFieldHelp {
    const char* text;
    std::vector<uint8_t> setters;
    std::vector<uint8_t> readers;
};

struct StateField {
    const char* name;
    std::function<std::string(const KeyState&)> format;
    // False when the text is no valid value of the field.
    std::function<bool(KeyState&, const std::string&)> parse;
    StateFieldHelp help;
};

}  // namespace keysim
