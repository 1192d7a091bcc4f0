// The ID file.
#include <chipid/IdFile.h>

#include <platform/ansi.h>
#include <platform/kernel.h>

#include <fstream>

namespace chipid {

std::string ProgramFolder()
{
    char module[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string path(module, length);
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool WriteIdFile(const std::string& path, const std::string& InID)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file << platform::ansi::ToAnsi(InID) << "\r\n";
    file.flush();
    return static_cast<bool>(file);  // the stream closes the file on every path
}

}  // namespace chipid
