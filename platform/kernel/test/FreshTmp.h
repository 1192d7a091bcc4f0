// A /tmp of the calling process's own (it must already be in a mount namespace of its
// own): a fresh tmpfs, where the lock files go without the package. The folders of /tmp
// that hold this test program and its sources (a build tree in /tmp/<clone>) are bound
// back into it, so the program, the libraries beside it and the test data stay where
// they were.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

namespace platform::testing {

// The folder right under /tmp that holds a path, or "" when it is not under /tmp.
inline std::string FolderUnderTmp(const char* path)
{
    char* real = ::realpath(path, nullptr);
    if (real == nullptr)
        return "";
    const std::string resolved(real);
    std::free(real);
    if (resolved.rfind("/tmp/", 0) != 0)
        return "";
    return resolved.substr(5, resolved.find('/', 5) - 5);
}

inline bool MountFreshTmp()
{
    std::set<std::string> kept;
    for (const char* path : {"/proc/self/exe", __FILE__})
        if (std::string folder = FolderUnderTmp(path); !folder.empty())
            kept.insert(folder);
    const int oldTmp = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (oldTmp < 0)
        return false;
    bool done = ::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=1m") == 0;
    for (const std::string& folder : kept) {
        const std::string from = "/proc/self/fd/" + std::to_string(oldTmp) + "/" + folder;
        const std::string to = "/tmp/" + folder;
        done = done && ::mkdir(to.c_str(), 0755) == 0 &&
               ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
    }
    ::close(oldTmp);
    return done;
}

}  // namespace platform::testing
