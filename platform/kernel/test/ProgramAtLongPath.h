// A copy of one of the programs built beside this test, placed so that its own
// path is exactly as long as asked, and its run: for what a program makes of a
// path longer than its buffers.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// The folders from base (excluded) down to the one that holds the copy, each
// name at most 200 bytes; the copy's path is base + "/" + ... + "/" + name and
// length bytes long. Throws std::runtime_error when the copy cannot be made.
class ProgramAtLongPath {
public:
    ProgramAtLongPath(const std::string& base, const std::string& name, size_t length)
    {
        if (length < base.size() + name.size() + 3)
            throw std::runtime_error("program path too short for a folder below the base");
        std::string folder = base;
        size_t rest = length - base.size() - name.size() - 1;  // "/<folder>..." before "/<name>"
        while (rest > 0) {
            size_t segment = std::min<size_t>(rest, 201);
            if (rest - segment == 1)
                --segment;  // leave room for one more "/" and a name
            folder += "/" + std::string(segment - 1, static_cast<char>('a' + folders_.size() % 26));
            folders_.push_back(folder);
            rest -= segment;
        }
        std::filesystem::create_directories(folder);
        path_ = folder + "/" + name;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        std::filesystem::copy_file(self.parent_path() / name, path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }

    const std::string& Path() const { return path_; }
    const std::string& Folder() const { return folders_.back(); }
    // Every folder between base and the copy's, the copy's own last.
    const std::vector<std::string>& Folders() const { return folders_; }

    // What the copy writes to its standard output when run with argument.
    std::string Output(const std::string& argument = "") const
    {
        std::string output;
        FILE* pipe = ::popen(("'" + path_ + "' " + argument).c_str(), "r");
        if (pipe == nullptr)
            return output;
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
        return output;
    }

private:
    std::vector<std::string> folders_;
    std::string path_;
};
