// What the fuzz targets share: the failed-check stop, the in-memory input file
// of the readers that open a path, and the check on a refusal's line number.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A failed expectation stops the run as a crash, so the fuzzer keeps the input.
inline void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// One in-memory file, rewritten for every input; the reader opens it by path.
class InputFile {
public:
    explicit InputFile(const char* name) : fd_(::memfd_create(name, 0)), path_("/proc/self/fd/" + std::to_string(fd_))
    {
        Check(fd_ >= 0, "memfd_create failed");
    }
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Fill(const uint8_t* data, size_t size)
    {
        Check(::ftruncate(fd_, 0) == 0, "ftruncate failed");
        size_t written = 0;
        while (written < size) {
            const ssize_t n = ::pwrite(fd_, data + written, size - written, static_cast<off_t>(written));
            Check(n > 0, "pwrite failed");
            written += static_cast<size_t>(n);
        }
        return path_;
    }

private:
    int fd_;
    std::string path_;
};

// A reader's refusal starts with `prefix` and the number of a line of `text`.
inline void CheckNamesALine(const std::string& message, const std::string& prefix, const std::string& text)
{
    Check(message.rfind(prefix, 0) == 0, "a refusal names no line");
    const long line = std::strtol(message.c_str() + prefix.size(), nullptr, 10);
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    Check(line >= 1 && line <= lines, "a refusal names a line outside the file");
}

}  // namespace fuzz
