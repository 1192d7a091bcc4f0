// A pretend Linux for the device backends: device nodes, sysfs texts and ioctl
// answers that a test sets up, with every call recorded.
#pragma once

#include <platform/syscalls.h>

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class FakeSysCalls : public platform::SysCalls {
public:
    std::map<std::string, unsigned> fileTypes;  // path -> S_IFCHR, S_IFSOCK, ...
    std::map<std::string, std::string> textFiles;
    std::vector<std::string> devNames;  // what /dev lists
    int openErrno = 0;
    int flockErrno = 0;
    // Answers one ioctl: returns its result and sets errno when it fails.
    std::function<int(unsigned long request, void* argument)> ioctl = [](unsigned long, void*) {
        errno = ENOTTY;
        return -1;
    };

    std::vector<std::string> openedPaths;
    int lastOpenFlags = 0;
    int lastFlockOperation = 0;
    std::set<int> openFds;
    int badCloses = 0;

    int Open(const char* path, int flags) override
    {
        openedPaths.push_back(path);
        lastOpenFlags = flags;
        if (openErrno != 0) {
            errno = openErrno;
            return -1;
        }
        int fd = nextFd_++;
        openFds.insert(fd);
        return fd;
    }
    int Close(int fd) override
    {
        if (openFds.erase(fd) == 0) {
            ++badCloses;
            errno = EBADF;
            return -1;
        }
        return 0;
    }
    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        if (openFds.count(fd) == 0) {
            errno = EBADF;
            return -1;
        }
        return ioctl(request, argument);
    }
    int Flock(int, int operation) override
    {
        lastFlockOperation = operation;
        if (flockErrno != 0) {
            errno = flockErrno;
            return -1;
        }
        return 0;
    }
    bool ReadTextFile(const std::string& path, std::string& contents) override
    {
        auto found = textFiles.find(path);
        if (found == textFiles.end()) {
            errno = ENOENT;
            return false;
        }
        contents = found->second;
        return true;
    }
    std::vector<std::string> ListDirectory(const std::string& path) override
    {
        return path == "/dev" ? devNames : std::vector<std::string>{};
    }
    unsigned FileType(const std::string& path) override
    {
        auto found = fileTypes.find(path);
        return found == fileTypes.end() ? 0 : found->second;
    }
    // A pretend node is no link: it names itself.
    std::string NodeName(const std::string& path) override { return path.substr(path.find_last_of('/') + 1); }

private:
    int nextFd_ = 1000;
};

// Puts a fake in force for one test and the real system calls back afterwards.
class ScopedSysCalls {
public:
    explicit ScopedSysCalls(platform::SysCalls& calls) : before_(platform::SetSysCalls(&calls)) {}
    ~ScopedSysCalls() { platform::SetSysCalls(before_); }
    ScopedSysCalls(const ScopedSysCalls&) = delete;
    ScopedSysCalls& operator=(const ScopedSysCalls&) = delete;

private:
    platform::SysCalls* before_;
};
