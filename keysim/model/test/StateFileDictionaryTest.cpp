// The fuzzer of the state file reader tries the words of fuzz/state_file.dict: every field
// name of the field table is one of them, and no name there is a field's that is gone.
#include <keysim/model/StateField.h>
#include <keysim/model/StateFile.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace keysim {
namespace {

constexpr const char* kDictionary = LUMO_SOURCE_DIR "/fuzz/state_file.dict";

// The quoted words of the dictionary that read as field names (lower case, digits, '_').
std::set<std::string> NamesInTheDictionary()
{
    std::set<std::string> names;
    std::ifstream in(kDictionary);
    EXPECT_TRUE(in) << "cannot read " << kDictionary;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 3 || line.front() != '"' || line.back() != '"')
            continue;
        const std::string word = line.substr(1, line.size() - 2);
        if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos)
            names.insert(word);
    }
    return names;
}

TEST(StateFileDictionary, NamesEveryFieldAndNoOther)
{
    const std::set<std::string> listed = NamesInTheDictionary();
    std::set<std::string> fields;
    for (const StateField& field : StateFileFields()) {
        fields.insert(field.name);
        EXPECT_TRUE(listed.count(field.name))
            << "fuzz/state_file.dict lacks the field " << field.name << ": add the line \"" << field.name
            << "\" (in quotes, beside the other field names), so that the fuzzer of the state file tries it";
    }
    for (const std::string& name : listed)
        EXPECT_TRUE(fields.count(name)) << "fuzz/state_file.dict names \"" << name
                                        << "\", which is no field of the field table (keysim/model/src/StateFile.cpp "
                                        << "and the families' <Family>StateFields()): remove its line, or rename it "
                                        << "as the field is named now";
}

}  // namespace
}  // namespace keysim
