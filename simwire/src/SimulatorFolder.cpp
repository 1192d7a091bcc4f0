/*
 * Chooses the simulator's folder and checks it before use. The folder comes from an environment
 * override if set, else a subfolder of the runtime folder, else a per-user folder under /tmp.
 * PrepareFolder creates a missing folder and then applies FolderRefusal, which wraps
 * FolderProblem's reason into a full sentence. An empty string from any of the three means the
 * folder may be used. CreateFreshFile makes a new file inside it.
 */
#include <simwire/SimulatorFolder.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simwire {

std::string SimulatorFolder()
{
    if (const char* configured = std::getenv("LUMO_KEYSIM_DIR"); configured != nullptr && *configured != '\0') {
        std::string folder = configured;
        // Backslashes become slashes, so a value written with either separator names the same
        // path.
        std::replace(folder.begin(), folder.end(), '\\', '/');
        return folder;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/lumo-keysim";
    // The user ID keeps users apart; for example, uid 1000 gives /tmp/lumo-keysim-1000.
    return "/tmp/lumo-keysim-" + std::to_string(::getuid());
}

std::string FolderProblem(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();  // "dir/" would follow a link named dir
    struct stat info {};
    // lstat reports a link as the link itself, not its target, so the link test below can see it.
    if (::lstat(path.c_str(), &info) != 0)
        return std::string("cannot be used: ") + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return "is a link; it must be a folder of its own";
    if (!S_ISDIR(info.st_mode))
        return "is not a folder";
    if (info.st_uid != ::geteuid())
        return "belongs to user " + std::to_string(info.st_uid) + ", not to this user (" + std::to_string(::geteuid()) +
               ")";
    // Any group or other permission bit refuses the folder; mode 0750, for example, is shown as
    // "750".
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
        return std::string("has mode ") + mode + "; other users must have no access to it (chmod 700)";
    }
    return {};
}

std::string FolderRefusal(const std::string& folder)
{
    const std::string problem = FolderProblem(folder);
    return problem.empty() ? problem : "the simulator folder " + folder + " " + problem;
}

std::string PrepareFolder(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info {};
    // Only a missing path is created. Any other lstat failure falls through to FolderRefusal,
    // which reports it.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        // Missing parents first, as the umask gives; the folder itself 0700.
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            ::mkdir(path.substr(0, slash).c_str(), 0777);
        // EEXIST is allowed when the folder appears between lstat and mkdir; the checks that
        // follow still decide.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create the simulator folder " + folder + ": " + std::strerror(errno);
    }
    return FolderRefusal(folder);
}

int CreateFreshFile(const std::string& path, unsigned mode)
{
    // Removing any old entry first lets O_EXCL insist on a new file, and O_NOFOLLOW refuses a link
    // placed at the path. Both failures return -1 with errno set.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

}  // namespace simwire
