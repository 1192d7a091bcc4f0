// Path forms: the platform writes paths with '\', Linux with '/'.
#include <platform/device.h>

#include <simwire/SimulatorFolder.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

namespace platform {

std::string NativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string SimulatorDirectory() { return simwire::SimulatorFolder(); }

bool TrustedSimulatorDirectory(std::string& folder)
{
    folder = SimulatorDirectory();
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return false;  // no simulator serves here
    const std::string refusal = simwire::FolderRefusal(folder);
    if (refusal.empty())
        return true;
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(refusal).second)
        std::fprintf(stderr, "lumo: %s; the simulated devices there are not used\n", refusal.c_str());
    return false;
}

}  // namespace platform
