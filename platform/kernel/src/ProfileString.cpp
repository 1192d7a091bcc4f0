// GetPrivateProfileStringA: values from an INI file.
//
// Rules: "[Section]" lines open a section; "key=value" lines inside it give values.
// Section and key names compare without regard to case. Names and values lose the
// spaces and tabs around them; a value wrapped in a pair of matching quotes (" or ')
// loses them. Lines starting with ';' are comments. The first section of a name and
// its first key of a name count. A missing file, section or key gives the default
// (without its trailing spaces). Results are cut to the buffer: size - 1 characters
// and a NUL; the result is the count of characters copied. A null key name lists the
// section's keys, a null section name the file's sections: each name NUL-terminated,
// the list ended by one more NUL (cut to the buffer with the two final NULs kept).
#include <platform/RegularFile.h>

#include <platform/device.h>
#include <platform/kernel.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxProfileSize = 16 * 1024 * 1024;

struct Entry {
    std::string key;
    std::string value;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string WithoutQuotes(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool ReadProfile(const std::string& path, std::vector<Section>& sections)
{
    // A FIFO, device or folder gives no profile (and no wait); nor does a file over the limit.
    std::string text;
    if (!platform::detail::ReadRegularFile(path, kMaxProfileSize, text))
        return false;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);

    Section* current = nullptr;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            sections.push_back(
                {Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            current = &sections.back();
            continue;
        }
        size_t equals = line.find('=');
        if (current == nullptr || equals == std::string::npos)
            continue;
        current->entries.push_back({Trimmed(line.substr(0, equals)), WithoutQuotes(Trimmed(line.substr(equals + 1)))});
    }
    return true;
}

DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size)
{
    size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

// names: each followed by its NUL; the list ends with one more NUL.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

const Section* FindSection(const std::vector<Section>& sections, const std::string& name)
{
    for (const Section& section : sections)
        if (SameName(section.name, name))
            return &section;
    return nullptr;
}

}  // namespace

extern "C" DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returned,
                                          DWORD size, LPCSTR fileName)
{
    if (returned == nullptr || size == 0)
        return 0;
    try {
        std::string fallback = defaultValue != nullptr ? defaultValue : "";
        fallback.erase(fallback.find_last_not_of(' ') + 1);

        std::vector<Section> sections;
        bool read = fileName != nullptr && ReadProfile(platform::NativePath(fileName), sections);
        SetLastError(read ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);

        if (appName == nullptr) {
            std::vector<std::string> names;
            for (const Section& section : sections)
                names.push_back(section.name);
            return CopyList(names, returned, size);
        }
        const Section* section = FindSection(sections, appName);
        if (keyName == nullptr) {
            std::vector<std::string> keys;
            if (section != nullptr)
                for (const Entry& entry : section->entries)
                    keys.push_back(entry.key);
            return CopyList(keys, returned, size);
        }
        if (section != nullptr)
            for (const Entry& entry : section->entries)
                if (SameName(entry.key, keyName))
                    return CopyText(entry.value, returned, size);
        return CopyText(fallback, returned, size);
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        returned[0] = '\0';
        return 0;
    }
}
