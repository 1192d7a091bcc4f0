// What the trace says about the holds of "ex_sim": every open of a key by a process
// and its close, with the reports between them, must belong to that process alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

struct HoldEvent {
    enum Kind { Open, Close, Report, Other };
    uint32_t pid = 0;
    int device = 0;
    Kind kind = Other;
};

// The trace file's lines, kept as process, device and kind only (a soak's trace
// runs to hundreds of megabytes of report bytes).
std::vector<HoldEvent> ReadHoldEvents(const std::string& tracePath);

struct OpenCount {
    size_t opens = 0;
    size_t closes = 0;
};
std::map<uint32_t, OpenCount> OpensAndClosesByProcess(const std::vector<HoldEvent>& events);

// One text for each event of another process that lies between a process's open of
// a key and its close of that key, when the process exchanged reports on it (the
// span every library holds "ex_sim" over). Exempt: an open and close with no report
// between them by a process in openOutsideHold, whose library opens a key outside
// the hold to read its report length. A report with no open of its process before
// it is told too.
std::vector<std::string> OverlapsInsideHolds(const std::vector<HoldEvent>& events,
                                             const std::set<uint32_t>& openOutsideHold);

}  // namespace soak
