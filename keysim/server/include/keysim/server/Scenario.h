// Faults a scenario file injects, one a line:
//
//   <device> held                                    every open is refused (ERROR_SHARING_VIOLATION)
//   <device> set_feature error <code> [count N] [command HH] [delivered]
//                                                    the set_feature fails with <code>; with
//                                                    "delivered" the key still receives the report
//   <device> get_feature error <code> [count N] [command HH]
//                                                    the get_feature fails with <code> (121 is
//                                                    ERROR_SEM_TIMEOUT); the answer stays pending
//   <device> no_marker [count N]                     the next chip-ID (0x53) answer has byte 0 = 0x00
//   <device> status <signed16> [count N] [command HH] the next answer carries that KeyStatus in bytes 0-1
//   <device> report_length <N>                       the device's FeatureReportByteLength (and descriptor)
//   <device> short <N> [count N]                     a get_feature answers only its first N bytes
//   <device> unplug_after <N>                        after N exchanges (set/get feature, SCSI blocks) the
//                                                    device vanishes from the list; its connections and
//                                                    new opens fail with ERROR_DEVICE_NOT_CONNECTED
//   <device> answer_byte <I> <HH> [count N] [command HH]
//                                                    the next answer carries byte HH (hex) at place I
//   [skip N] after a counted fault: the first N occasions it would apply pass untouched
//
// <device> is a device index (0), its socket name (hid-0) or a key's drive socket
// (drive-E). "count N" is how many times the fault applies (default 1), "count *"
// every time. "command HH" (hex) limits it to requests with that command byte (for a
// get_feature: the pending request's). '#' starts a comment; blank lines are skipped.
// Rules apply in file order; each applied fault is traced as event "fault".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace keysim {

enum class FaultKind {
    Held,
    SetFeatureError,
    GetFeatureError,
    NoMarker,
    Status,
    ReportLength,
    Short,
    UnplugAfter,
    AnswerByte
};

inline constexpr int kCountAlways = -1;

struct FaultRule {
    std::string device;  // as written; the server resolves it
    FaultKind kind = FaultKind::Held;
    int64_t value = 0;  // error code, status, length or exchange count
    int count = 1;      // kCountAlways: every time
    std::optional<uint8_t> command;
    bool delivered = false;
    int skip = 0;            // occasions that pass before the fault applies
    uint8_t answerByte = 0;  // AnswerByte: the byte put at place `value`
    std::string text;        // the line, for the trace and messages
    int line = 0;
};

struct Scenario {
    std::vector<FaultRule> rules;
};

// Throws std::runtime_error naming the line on a malformed rule.
Scenario ParseScenario(const std::string& text);
// Reads FILE by the rule of <keysim/model/InputFile.h>; throws std::runtime_error naming it.
Scenario LoadScenarioFile(const std::string& path);

}  // namespace keysim
