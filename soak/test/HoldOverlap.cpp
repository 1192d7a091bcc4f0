/*
 * Reads a simulator trace into compact open, close and report events and checks them.
 * OpensAndClosesByProcess counts opens and closes per process ID. OverlapsInsideHolds first pairs
 * each open with the next close of the same process and device, nesting them like a stack. It then
 * lists every event of another process that falls strictly inside a closed hold that carried
 * reports. Each result is a readable text naming the 1-based trace line, the process and the
 * device.
 */
#include "HoldOverlap.h"

#include <keysim/server/TraceReader.h>

#include <fstream>
#include <utility>

namespace soak {
namespace {

HoldEvent::Kind KindOf(const std::string& event)
{
    if (event == "open")
        return HoldEvent::Open;
    if (event == "close")
        return HoldEvent::Close;
    // These four events count as report traffic; any other event name becomes Other but is still
    // kept.
    if (event == "set_feature" || event == "get_feature" || event == "scsi_write" || event == "scsi_read")
        return HoldEvent::Report;
    return HoldEvent::Other;
}

struct Segment {
    uint32_t pid = 0;
    size_t start = 0;
    size_t end = 0;
    bool closed = false;
    bool reports = false;
};

std::string Describe(const std::string& what, size_t at, const HoldEvent& event)
{
    return what + " at trace line " + std::to_string(at + 1) + " (pid " + std::to_string(event.pid) + ", device " +
           std::to_string(event.device) + ")";
}

}  // namespace

std::vector<HoldEvent> ReadHoldEvents(const std::string& tracePath)
{
    std::vector<HoldEvent> events;
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
        const keysim::TraceEvent event = keysim::ParseTraceLine(line);
        // Every line yields one event, even a line that means nothing here, so index i is trace
        // line i + 1 in Describe.
        events.push_back({event.pid, event.device, KindOf(event.event)});
    }
    return events;
}

std::map<uint32_t, OpenCount> OpensAndClosesByProcess(const std::vector<HoldEvent>& events)
{
    std::map<uint32_t, OpenCount> counts;
    for (const HoldEvent& event : events) {
        if (event.kind == HoldEvent::Open)
            ++counts[event.pid].opens;
        else if (event.kind == HoldEvent::Close)
            ++counts[event.pid].closes;
    }
    return counts;
}

std::vector<std::string> OverlapsInsideHolds(const std::vector<HoldEvent>& events,
                                             const std::set<uint32_t>& openOutsideHold)
{
    // Marks events that lie in no open hold of their own process and device.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<Segment> segments;
    std::vector<size_t> segmentOf(events.size(), kNone);
    std::map<std::pair<uint32_t, int>, std::vector<size_t>> openSegments;  // by process and device
    std::vector<std::string> overlaps;
    for (size_t i = 0; i < events.size(); ++i) {
        const HoldEvent& event = events[i];
        // Opens of one process on one device nest: a close ends the newest open still pending.
        std::vector<size_t>& open = openSegments[{event.pid, event.device}];
        if (event.kind == HoldEvent::Open) {
            open.push_back(segments.size());
            segments.push_back({event.pid, i, 0, false, false});
        }
        // An event outside any hold of its own is skipped. A close here is ignored, but a report
        // is listed.
        if (open.empty()) {
            if (event.kind == HoldEvent::Report)
                overlaps.push_back(Describe("a report without an open", i, event));
            continue;
        }
        // Each event inside a hold, the open itself included, belongs to its process's innermost
        // hold on that device.
        segmentOf[i] = open.back();
        Segment& segment = segments[open.back()];
        if (event.kind == HoldEvent::Report)
            segment.reports = true;
        if (event.kind == HoldEvent::Close) {
            segment.end = i;
            segment.closed = true;
            open.pop_back();
        }
    }
    for (const Segment& hold : segments) {
        // Only holds that carried reports and were closed are searched.
        if (!hold.reports || !hold.closed)
            continue;
        for (size_t i = hold.start + 1; i < hold.end; ++i) {
            const HoldEvent& event = events[i];
            if (event.pid == hold.pid)
                continue;
            const size_t other = segmentOf[i];
            // An intruding event is exempt only when it lies in a hold of its own with no reports
            // and its process is in openOutsideHold. An event in no hold of its own is always
            // listed.
            const bool exempt = other != kNone && !segments[other].reports && openOutsideHold.count(event.pid) > 0;
            if (!exempt)
                overlaps.push_back(Describe("another process inside the hold of pid " + std::to_string(hold.pid) +
                                                " from trace line " + std::to_string(hold.start + 1),
                                            i, event));
        }
    }
    return overlaps;
}

}  // namespace soak
