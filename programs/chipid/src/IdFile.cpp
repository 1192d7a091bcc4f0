// The ID file.
#include <chipid/IdFile.h>

#include <platform/ansi.h>
#include <platform/kernel.h>

#include <fstream>
#include <vector>

namespace chipid {
namespace {

// The longest program path asked for; a longer one gives no ID file.
constexpr DWORD kLongestModulePath = 32768;

}  // namespace

std::string IdFileBesideProgram()
{
    // A buffer too small gives a cut path as long as the buffer: ask again with more room.
    for (DWORD size = MAX_PATH + 1; size <= kLongestModulePath; size *= 2) {
        std::vector<char> module(size, '\0');
        const DWORD length = ::GetModuleFileNameA(nullptr, module.data(), size);
        if (length == 0)
            return {};
        if (length < size) {
            const std::string path(module.data(), length);
            const size_t slash = path.find_last_of("/\\");
            return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/ID.txt";
        }
    }
    return {};
}

bool WriteIdFile(const std::string& path, const std::string& InID)
{
    if (path.empty())
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file << platform::ansi::ToAnsi(InID) << "\r\n";
    file.flush();
    return static_cast<bool>(file);  // the stream closes the file on every path
}

}  // namespace chipid
