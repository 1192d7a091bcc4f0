// Fuzzes the INI reader (GetPrivateProfileStringA): any bytes as the file. It
// must neither crash nor write past the buffer it is given, at any buffer size.
// Every answer is NUL-terminated inside the buffer and counts what it copied; a
// cut answer is the start of the whole one. The lists of sections and of keys
// name what the reader then finds: a listed section's keys, a listed key's
// value (never the default, which no line of a file can hold).
#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

// A line break cannot be inside a value, so no file gives this one.
constexpr const char* kDefault = "no such\nvalue";
// Names and values looked at per input, so that one input stays quick.
constexpr size_t kNamesLooked = 3;

// One call with a buffer of exactly `size` bytes; the answer as copied.
std::string Call(const char* section, const char* key, DWORD size, const std::string& path)
{
    const auto buffer = std::make_unique<char[]>(size);
    std::memset(buffer.get(), '\x7F', size);
    const DWORD count = GetPrivateProfileStringA(section, key, kDefault, buffer.get(), size, path.c_str());
    Check(count < size, "the count reaches past the buffer");
    Check(buffer[count] == '\0', "the answer is not NUL-terminated");
    // A list ends with two NULs: its last name's and one more, which a cut list keeps too.
    if ((section == nullptr || key == nullptr) && count > 0)
        Check(buffer[count - 1] == '\0' || (count + 1 < size && buffer[count + 1] == '\0'),
              "a list does not end with two NULs");
    return std::string(buffer.get(), count);
}

// A whole answer, and the same one through small buffers: each the whole one's start.
std::string WholeAnswer(const char* section, const char* key, DWORD fileSize, const std::string& path)
{
    const std::string whole = Call(section, key, 2 * fileSize + 16, path);
    const bool list = section == nullptr || key == nullptr;
    for (DWORD size : {1u, 2u, 5u}) {
        const std::string cut = Call(section, key, size, path);
        const size_t keeps = list ? (size < 2 ? 0 : size - 2) : size - 1;
        if (whole.size() + 1 <= size)
            Check(cut == whole, "a fitting answer changed in a small buffer");
        else
            Check(cut == whole.substr(0, std::min(keeps, whole.size())), "a cut answer is not the whole one's start");
    }
    return whole;
}

// The names of a list answer: each ended by its NUL.
std::vector<std::string> Names(const std::string& list)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = list.find('\0', start);
        Check(end != std::string::npos, "a listed name has no NUL");
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile file("Setting.ini");
    const std::string& path = file.Fill(data, size);
    const auto fileSize = static_cast<DWORD>(size);

    const std::vector<std::string> sections = Names(WholeAnswer(nullptr, nullptr, fileSize, path));
    Check(GetLastError() == ERROR_SUCCESS, "a file that is there was not read");
    // A NUL inside a name splits it in the lists: what the lists name is then not a name.
    if (std::memchr(data, '\0', size) != nullptr)
        return 0;

    for (size_t s = 0; s < std::min(sections.size(), kNamesLooked); ++s) {
        const char* section = sections[s].c_str();
        const std::vector<std::string> keys = Names(WholeAnswer(section, nullptr, fileSize, path));
        for (size_t k = 0; k < std::min(keys.size(), kNamesLooked); ++k) {
            const std::string value = WholeAnswer(section, keys[k].c_str(), fileSize, path);
            Check(value != kDefault, "a listed key has no value");
            Check(value.find('\n') == std::string::npos, "a value holds a line break");
        }
    }
    // A section that is not there gives the default, without its trailing spaces.
    Check(Call("\n", "key", 64, path) == kDefault, "a section no file holds was found");
    return 0;
}
