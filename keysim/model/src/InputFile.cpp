#include <keysim/model/InputFile.h>

#include <platform/RegularFile.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace keysim {

namespace {

[[noreturn]] void CannotRead(const std::string& what, const std::string& path, const std::string& why)
{
    throw std::runtime_error("cannot read the " + what + " " + path + ": " + why);
}

}  // namespace

std::optional<std::string> ReadInputFileIfPresent(const std::string& path, const std::string& what)
{
    std::string contents;
    if (platform::detail::ReadRegularFile(path, kMaxInputFileSize, contents))
        return contents;
    if (errno == ENOENT)
        return std::nullopt;
    const std::string why = errno == EINVAL  ? "not a regular file"
                            : errno == EFBIG ? "larger than " + std::to_string(kMaxInputFileSize >> 20) + " MB"
                                             : std::strerror(errno);
    CannotRead(what, path, why);
}

std::string ReadInputFile(const std::string& path, const std::string& what)
{
    if (std::optional<std::string> contents = ReadInputFileIfPresent(path, what))
        return *contents;
    CannotRead(what, path, std::strerror(ENOENT));
}

}  // namespace keysim
