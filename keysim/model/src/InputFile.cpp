#include <keysim/model/InputFile.h>

#include <platform/RegularFile.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace keysim {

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
    throw std::runtime_error("cannot read the " + what + " " + path + ": " + why);
}

std::string ReadInputFile(const std::string& path, const std::string& what)
{
    if (std::optional<std::string> contents = ReadInputFileIfPresent(path, what))
        return *contents;
    throw std::runtime_error("cannot read the " + what + " " + path + ": " + std::strerror(ENOENT));
}

}  // namespace keysim
