// The simulator's trace: one JSON object per line, appended and flushed as it happens:
//   {"pid":1234,"device":0,"event":"set_feature","report":"02 53 00 00"}
// A fault line adds the rule that applied: ..."report":"","fault":"0 get_feature error 121"}
// A SCSI line adds the command block, in the same hex as the report:
//   {"pid":1234,"device":0,"event":"scsi_write","report":"00 53","cdb":"DD FE 00 02 00"}
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keysim {

// cdb: the command block of a scsi_write or scsi_read line (no field without one).
std::string FormatTraceLine(uint32_t pid, int device, std::string_view event, std::span<const uint8_t> report,
                            std::string_view fault = {}, std::optional<std::span<const uint8_t>> cdb = {});

class TraceWriter {
public:
    // An empty path writes nothing. Throws std::runtime_error when the file cannot be opened.
    explicit TraceWriter(const std::string& path);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void Write(uint32_t pid, int device, std::string_view event, std::span<const uint8_t> report,
               std::string_view fault = {}, std::optional<std::span<const uint8_t>> cdb = {});

private:
    std::mutex mutex_;
    int fd_ = -1;
};

}  // namespace keysim
