// Fuzzes the simulator's scenario reader: any bytes as a scenario file. It
// must neither crash nor raise anything but std::runtime_error naming a line
// of the file. A scenario it takes holds rules in file order with values inside
// their faults' ranges, and each rule's own text, read again, gives that rule.
#include <keysim/server/Scenario.h>
#include <keysim/server/ServerConfig.h>

#include <stdexcept>
#include <string>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

using keysim::FaultKind;
using keysim::FaultRule;

// Both bounds count as inside.
bool InRange(int64_t value, int64_t min, int64_t max) { return value >= min && value <= max; }

// Checks a rule's value against its kind's range: the feature errors take 1 to 0xFFFFFFFF, Status
// any 16-bit signed value, ReportLength the simulator's minimum to maximum report length, Short up
// to that maximum, AnswerByte an index below it, and Held and NoMarker only 0.
bool ValueFits(const FaultRule& rule)
{
    switch (rule.kind) {
    case FaultKind::SetFeatureError:
    case FaultKind::GetFeatureError: return InRange(rule.value, 1, 0xFFFFFFFFll);
    case FaultKind::Status: return InRange(rule.value, -32768, 32767);
    case FaultKind::ReportLength: return InRange(rule.value, keysim::kMinReportLength, keysim::kMaxReportLength);
    case FaultKind::Short: return InRange(rule.value, 0, keysim::kMaxReportLength);
    case FaultKind::UnplugAfter: return InRange(rule.value, 0, 0x7FFFFFFF);
    case FaultKind::AnswerByte: return InRange(rule.value, 0, keysim::kMaxReportLength - 1);
    case FaultKind::Held:
    case FaultKind::NoMarker: return rule.value == 0;
    }
    // A kind the switch does not name fits no range.
    return false;
}

// Compares the rules field by field; line is left out, so a rule read again from its own text may
// carry another line number and still match.
bool SameRule(const FaultRule& a, const FaultRule& b)
{
    return a.device == b.device && a.kind == b.kind && a.value == b.value && a.count == b.count &&
           a.command == b.command && a.delivered == b.delivered && a.skip == b.skip && a.answerByte == b.answerByte &&
           a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    keysim::Scenario scenario;
    // A refusal must be a runtime_error whose message starts with "scenario line " and a line
    // number inside the file; any other exception escapes, and the fuzzer keeps it as a crash.
    try {
        scenario = keysim::ParseScenario(text);
    } catch (const std::runtime_error& error) {
        fuzz::CheckNamesALine(error.what(), "scenario line ", text);
        return 0;
    }

    // Lines start at 1, so 0 lets the first rule pass; a strictly greater line also refuses two
    // rules from one line.
    int previousLine = 0;
    for (const FaultRule& rule : scenario.rules) {
        Check(rule.line > previousLine, "rules out of file order");
        previousLine = rule.line;
        Check(!rule.device.empty(), "a rule without a device");
        Check(rule.text.rfind(rule.device + " ", 0) == 0, "a rule's text does not start with its device");
        Check(ValueFits(rule), "a rule's value outside its fault's range");
        Check(rule.count == keysim::kCountAlways || rule.count >= 1, "a rule's count is neither * nor positive");
        Check(rule.skip >= 0, "a negative skip");
        // Held, ReportLength and UnplugAfter take no count: they must carry the always count and a
        // skip of 0.
        const bool always =
            rule.kind == FaultKind::Held || rule.kind == FaultKind::ReportLength || rule.kind == FaultKind::UnplugAfter;
        Check(!always || (rule.count == keysim::kCountAlways && rule.skip == 0), "an uncounted fault has a count");
        Check(rule.text.find_first_of("#\n") == std::string::npos, "a rule's text holds a comment or a line break");

        // The rule's text read on its own must give exactly one rule, equal to this one.
        const keysim::Scenario again = keysim::ParseScenario(rule.text);
        Check(again.rules.size() == 1 && SameRule(again.rules[0], rule), "a rule's text reads as another rule");
    }
    return 0;
}
