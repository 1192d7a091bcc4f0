// The real system calls behind the SysCalls seam.
#include <platform/syscalls.h>

#include <platform/RegularFile.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// Sysfs attributes and the simulator's device list are small; anything larger is not one.
constexpr size_t kMaxTextFileSize = 1u << 20;

class LinuxSysCalls final : public SysCalls {
public:
    int Open(const char* path, int flags) override { return ::open(path, flags); }
    int Close(int fd) override { return ::close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
    int Flock(int fd, int operation) override
    {
        int result;
        do
            result = ::flock(fd, operation);
        while (result < 0 && errno == EINTR);
        return result;
    }

    bool ReadTextFile(const std::string& path, std::string& contents) override
    {
        return detail::ReadRegularFile(path, kMaxTextFileSize, contents);
    }

    std::vector<std::string> ListDirectory(const std::string& path) override
    {
        std::vector<std::string> names;
        std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
        if (!directory)
            return names;
        while (const dirent* entry = ::readdir(directory.get())) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(std::move(name));
        }
        return names;
    }

    unsigned FileType(const std::string& path) override
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) < 0)
            return 0;
        return info.st_mode & S_IFMT;
    }

    // A path whose last part is no link names the node of its own base name (the caller
    // knows it for a device, so that part is no "." or ".."): one readlink tells it, where
    // resolving the whole path reads every folder on the way.
    std::string NodeName(const std::string& path) override
    {
        char target[1];
        if (::readlink(path.c_str(), target, sizeof target) < 0)
            return BaseName(path);  // no link; or a path realpath cannot resolve either
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            return BaseName(resolved);
        return BaseName(path);
    }

private:
    static std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
};

LinuxSysCalls& RealSysCalls()
{
    static LinuxSysCalls* const real = new LinuxSysCalls;
    return *real;
}

std::atomic<SysCalls*> current{nullptr};

}  // namespace

SysCalls& CurrentSysCalls()
{
    SysCalls* calls = current.load();
    return calls != nullptr ? *calls : RealSysCalls();
}

SysCalls* SetSysCalls(SysCalls* calls)
{
    SysCalls* before = current.exchange(calls);
    return before != nullptr ? before : &RealSysCalls();
}

}  // namespace platform
