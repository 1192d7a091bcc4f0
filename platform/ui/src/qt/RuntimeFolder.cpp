#include <platform/device.h>
#include <platform/ui/RuntimeFolder.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::ui {
namespace {

// Why `folder` is not a runtime folder Qt takes without a word, or empty.
std::string Refusal(const std::string& folder)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return "the runtime folder " + folder + " cannot be used: " + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return "the runtime folder " + folder + " is a link";
    if (!S_ISDIR(info.st_mode))
        return "the runtime folder " + folder + " is not a folder";
    if (info.st_uid != ::geteuid())
        return "the runtime folder " + folder + " belongs to user " + std::to_string(info.st_uid);
    if ((info.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return "the runtime folder " + folder + " has mode " + mode + ", not 0700";
    }
    return {};
}

}  // namespace

std::string DefaultRuntimeFolder() { return "/tmp/lumo-runtime-" + std::to_string(::geteuid()); }

std::string ProvideRuntimeFolder(const std::string& folder)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return {};
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot create the runtime folder " + folder + ": " + std::strerror(errno);
    if (std::string refusal = Refusal(folder); !refusal.empty())
        return refusal;
    // The simulator's folder rule reads $XDG_RUNTIME_DIR too; the folder found without
    // it is kept, so the program finds the simulator lumo-keysim serves from this shell.
    if (const char* configured = std::getenv("LUMO_KEYSIM_DIR"); configured == nullptr || *configured == '\0')
        ::setenv("LUMO_KEYSIM_DIR", SimulatorDirectory().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return {};
}

void ProvideRuntimeFolder()
{
    if (const std::string refusal = ProvideRuntimeFolder(DefaultRuntimeFolder()); !refusal.empty())
        std::fprintf(stderr, "lumo: %s; Qt chooses its own\n", refusal.c_str());
}

}  // namespace platform::ui
