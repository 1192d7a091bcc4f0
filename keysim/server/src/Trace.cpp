/*
 * Writes the trace as JSON Lines. FormatTraceLine builds one flat object per event with pid,
 * device, event and the report as spaced hex, plus fault and cdb only when given. TraceWriter
 * appends each line to a file opened at construction, and an empty path makes a writer that drops
 * every line.
 */
#include <keysim/server/Trace.h>

#include <keysim/model/Hex.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace keysim {
namespace {

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string FormatTraceLine(uint32_t pid, int device, std::string_view event, std::span<const uint8_t> report,
                            std::string_view fault, std::optional<std::span<const uint8_t>> cdb)
{
    std::string line = "{\"pid\":" + std::to_string(pid) + ",\"device\":" + std::to_string(device) + ",\"event\":";
    AppendJsonString(line, event);
    line += ",\"report\":";
    AppendJsonString(line, ToHex(report, " "));
    // An empty fault and an absent cdb leave their keys out, so readers must treat both as
    // optional.
    if (!fault.empty()) {
        line += ",\"fault\":";
        AppendJsonString(line, fault);
    }
    if (cdb) {
        line += ",\"cdb\":";
        AppendJsonString(line, ToHex(*cdb, " "));
    }
    line += "}\n";
    return line;
}

TraceWriter::TraceWriter(const std::string& path)
{
    if (path.empty())
        return;
    // Never through a link: a link planted at the trace's name would have the reports written elsewhere.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw std::runtime_error("cannot open the trace file " + path + ": " + std::strerror(errno));
}

TraceWriter::~TraceWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TraceWriter::Write(uint32_t pid, int device, std::string_view event, std::span<const uint8_t> report,
                        std::string_view fault, std::optional<std::span<const uint8_t>> cdb)
{
    if (fd_ < 0)
        return;
    const std::string line = FormatTraceLine(pid, device, event, report, fault, cdb);
    // Formatting happens before the lock. The lock keeps lines from concurrent callers whole and
    // apart, and the loop resends the rest after a partial write.
    std::lock_guard lock(mutex_);
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // a full disk loses trace lines, never the key's answers
        done += static_cast<size_t>(n);
    }
}

}  // namespace keysim
