// Scenario faults of a key that answers garbage, short or not at all, for the tests
// that prove every call then fails clearly and leaves the key free.
#pragma once

#include <keysim/server/ServerConfig.h>

#include <cstddef>

namespace keysim::testing {

// Faults that take away the answer a call needs: every call that exchanges fails.
inline constexpr const char* kAnswerTakenAwayFaults[] = {
    "0 short 0 count *\n",
    "0 short 1 count *\n",
    "0 report_length 65535\n",
    "0 unplug_after 0\n",
    "0 unplug_after 1\n",
    "0 get_feature error 31 count *\n",
    "0 set_feature error 31 count *\n",
};

// Faults that leave a whole answer of the wrong bytes, or a report too small for most
// commands (a 2-byte answer fits even in a 2-byte report): a call may take the answer
// as the key's, but it ends, frees the key and sends nothing cut to fit the report.
struct GarbageFault {
    const char* scenario;
    size_t reportLength;  // the report the fault leaves the key
};
inline constexpr GarbageFault kGarbageFaults[] = {
    {"0 report_length 2\n", 2},
    {"0 report_length 3\n", 3},
    {"0 report_length 9\n", 9},
    {"0 answer_byte 0 FF count *\n", kDefaultReportLength},
    {"0 answer_byte 1 80 count *\n", kDefaultReportLength},
    {"0 status -1 count *\n", kDefaultReportLength},
    {"0 no_marker count *\n", kDefaultReportLength},
};

}  // namespace keysim::testing
