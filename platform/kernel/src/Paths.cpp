// Path forms: the platform writes paths with '\', Linux with '/'.
#include <platform/debug.h>
#include <platform/device.h>

#include <simwire/SimulatorFolder.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

namespace platform {

// Only separators change: "dir\sub\a.ini" becomes "dir/sub/a.ini". Case, dots and doubled
// separators stay as given.
std::string NativePath(const std::string& path)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string SimulatorDirectory() { return simwire::SimulatorFolder(); }

// Folder is set even when the result is false. whyNot may be null and is filled only on refusal.
bool TrustedSimulatorDirectory(std::string& folder, std::string* whyNot)
{
    folder = SimulatorDirectory();
    struct stat info {};
    // lstat looks at the folder's own entry, so a link there is judged itself and not followed.
    if (::lstat(folder.c_str(), &info) != 0) {
        // No simulator serves here: the usual state of a machine with a real key.
        const int error = errno;
        if (whyNot != nullptr)
            *whyNot = error == ENOENT ? "no such folder (no simulator has served here)"
                                      : "the folder cannot be looked at: " + ErrnoText(error);
        return false;
    }
    const std::string refusal = simwire::FolderRefusal(folder);
    // An empty refusal text from simwire::FolderRefusal means the folder may be used.
    if (refusal.empty())
        return true;
    if (whyNot != nullptr)
        *whyNot = "refused: the folder " + simwire::FolderProblem(folder);
    // Each distinct refusal text goes to standard error once per process. The mutex guards the set
    // of texts already printed.
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(refusal).second)
        std::fprintf(stderr, "lumo: %s; the simulated devices there are not used\n", refusal.c_str());
    return false;
}

}  // namespace platform
