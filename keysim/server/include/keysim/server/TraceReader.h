// Reads the simulator's trace back, for tests that assert on the bytes that
// crossed the wire.
//
//   auto events = keysim::ReadTraceFile(tracePath);
//   auto sets = keysim::Filter(events, "set_feature");
//   EXPECT_EQ(sets[0].report[1], 0x53);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keysim {

struct TraceEvent {
    uint32_t pid = 0;
    int device = 0;
    std::string event;            // open, open_refused, close, set_feature, get_feature, scsi_write, scsi_read, fault
    std::vector<uint8_t> report;  // the bytes that crossed
    std::string fault;            // fault lines: the rule that applied
    std::vector<uint8_t> cdb;     // scsi_write and scsi_read lines: the command block
    std::string line;             // the line as written
};

// Throws std::runtime_error on a line that is not a trace line.
TraceEvent ParseTraceLine(const std::string& line);
// Every line of the file; a missing file gives no events.
std::vector<TraceEvent> ReadTraceFile(const std::string& path);
// The events of one kind (and one device, when device >= 0), in order.
std::vector<TraceEvent> Filter(const std::vector<TraceEvent>& events, std::string_view event, int device = -1);

}  // namespace keysim
