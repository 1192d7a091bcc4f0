// A pretend Linux HID stack behind the kernel's system-call seam: hidraw nodes
// under /dev with their ids, report descriptors and feature reports, and
// simulator sockets in a folder. Tests put it in force with ScopedSysCalls and
// then drive the platform's real hidraw backend through the platform calls.
#pragma once

#include <platform/syscalls.h>

#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

struct FakeHidNode {
    std::string name;  // "hidraw0": the node /dev/hidraw0
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> featureAnswer;  // what a get-feature returns from byte 0 on
    int openErrno = 0;                   // non-zero: open fails with it
    int featureErrno = 0;                // non-zero: feature reports fail with it
    int infoErrno = 0;                   // non-zero: HIDIOCGRAWINFO fails with it
    // What went over the wire: every set-feature report, and every get-feature
    // request buffer as the caller handed it in.
    std::vector<std::vector<uint8_t>> setFeatures;
    std::vector<std::vector<uint8_t>> getFeatureRequests;
};

class FakeHidraw final : public SysCalls {
public:
    // Nodes are listed in the order they were added. Add them all before a test
    // looks at one: the references stay valid only until the next AddNode.
    void AddNode(FakeHidNode node)
    {
        std::lock_guard lock(mutex_);
        nodes_.push_back(std::move(node));
    }
    // Sockets of simulated devices in a folder, listed in its device list as the simulator serves them.
    void AddSocket(const std::string& folder, const std::string& name)
    {
        std::lock_guard lock(mutex_);
        sockets_[folder].push_back(name);
    }
    FakeHidNode& Node(size_t index)
    {
        std::lock_guard lock(mutex_);
        return nodes_.at(index);
    }
    size_t OpenDescriptors()
    {
        std::lock_guard lock(mutex_);
        return open_.size();
    }
    // How many calls reached the pretend stack, in all and of one ioctl request.
    size_t Calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    size_t IoctlCalls(unsigned long request)
    {
        std::lock_guard lock(mutex_);
        const auto found = ioctls_.find(request);
        return found == ioctls_.end() ? 0 : found->second;
    }

    int Open(const char* path, int /*flags*/) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (NodePath(nodes_[i]) != path)
                continue;
            if (nodes_[i].openErrno != 0)
                return SetErrno(nodes_[i].openErrno);
            const int fd = nextFd_++;
            open_[fd] = i;
            return fd;
        }
        return SetErrno(ENOENT);
    }

    int Close(int fd) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        return open_.erase(fd) == 1 ? 0 : SetErrno(EBADF);
    }

    int Flock(int fd, int /*operation*/) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        return open_.count(fd) == 1 ? 0 : SetErrno(EBADF);
    }

    int Ioctl(int fd, unsigned long request, void* argument) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        ++ioctls_[request];
        const auto found = open_.find(fd);
        if (found == open_.end())
            return SetErrno(EBADF);
        FakeHidNode& node = nodes_[found->second];
        if (request == HIDIOCGRAWINFO) {
            if (node.infoErrno != 0)
                return SetErrno(node.infoErrno);
            auto* info = static_cast<hidraw_devinfo*>(argument);
            info->bustype = 3;  // USB
            info->vendor = static_cast<int16_t>(node.vendorId);
            info->product = static_cast<int16_t>(node.productId);
            return 0;
        }
        if (request == HIDIOCGRDESCSIZE) {
            *static_cast<int*>(argument) = static_cast<int>(node.descriptor.size());
            return 0;
        }
        if (request == HIDIOCGRDESC) {
            auto* out = static_cast<hidraw_report_descriptor*>(argument);
            const size_t size = std::min<size_t>(out->size, node.descriptor.size());
            if (size > 0)
                std::memcpy(out->value, node.descriptor.data(), size);
            out->size = static_cast<uint32_t>(size);
            return 0;
        }
        const size_t length = _IOC_SIZE(request);
        auto* bytes = static_cast<uint8_t*>(argument);
        if (request == HIDIOCSFEATURE(length)) {
            if (node.featureErrno != 0)
                return SetErrno(node.featureErrno);
            node.setFeatures.emplace_back(bytes, bytes + length);
            return static_cast<int>(length);
        }
        if (request == HIDIOCGFEATURE(length)) {
            node.getFeatureRequests.emplace_back(bytes, bytes + length);
            if (node.featureErrno != 0)
                return SetErrno(node.featureErrno);
            const size_t answered = std::min(length, node.featureAnswer.size());
            if (answered > 0)
                std::memcpy(bytes, node.featureAnswer.data(), answered);
            return static_cast<int>(answered);
        }
        return SetErrno(ENOTTY);
    }

    // The simulator folder's device list: one socket name a line.
    bool ReadTextFile(const std::string& path, std::string& contents) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        for (const auto& [folder, names] : sockets_) {
            if (path != folder + "/devices")
                continue;
            contents.clear();
            for (const std::string& name : names)
                contents += name + "\n";
            return true;
        }
        errno = ENOENT;
        return false;
    }

    std::vector<std::string> ListDirectory(const std::string& path) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        std::vector<std::string> names;
        if (path == "/dev" || path == "/dev/" || path == "/sys/class/hidraw" || path == "/sys/class/hidraw/") {
            for (const FakeHidNode& node : nodes_)
                names.push_back(node.name);
        }
        const auto folder = sockets_.find(path);
        if (folder != sockets_.end())
            names.insert(names.end(), folder->second.begin(), folder->second.end());
        return names;
    }

    // A pretend node is no link: it names itself.
    std::string NodeName(const std::string& path) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        return path.substr(path.find_last_of('/') + 1);
    }

    unsigned FileType(const std::string& path) override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        for (const FakeHidNode& node : nodes_) {
            if (NodePath(node) == path)
                return S_IFCHR;
        }
        for (const auto& [folder, names] : sockets_) {
            for (const std::string& name : names) {
                if (folder + "/" + name == path)
                    return S_IFSOCK;
            }
        }
        if (sockets_.count(path) == 1)
            return S_IFDIR;
        return 0;
    }

private:
    static std::string NodePath(const FakeHidNode& node) { return "/dev/" + node.name; }
    static int SetErrno(int error)
    {
        errno = error;
        return -1;
    }

    std::mutex mutex_;
    std::vector<FakeHidNode> nodes_;
    std::map<std::string, std::vector<std::string>> sockets_;
    std::map<int, size_t> open_;
    int nextFd_ = 1000;
    size_t calls_ = 0;
    std::map<unsigned long, size_t> ioctls_;
};

// Puts a fake in force for one scope.
class ScopedSysCalls {
public:
    explicit ScopedSysCalls(SysCalls& calls) : previous_(SetSysCalls(&calls)) {}
    ~ScopedSysCalls() { SetSysCalls(previous_); }
    ScopedSysCalls(const ScopedSysCalls&) = delete;
    ScopedSysCalls& operator=(const ScopedSysCalls&) = delete;

private:
    SysCalls* previous_;
};

}  // namespace platform::testing
