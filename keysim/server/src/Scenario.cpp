/*
 * Turns scenario text into an ordered list of fault rules, one per non-blank line, after cutting
 * each line at '#'. Each line reads <device> <fault>, then the fault's fixed arguments, then
 * optional words. Which optional words are accepted depends on the fault kind: count and skip for
 * counted kinds, command for kinds that filter by command byte, and delivered for set_feature
 * only. The first malformed line throws a runtime_error naming its line number and text, so a
 * partial scenario is never returned. LoadScenarioFile reads a file and parses its text the same
 * way.
 */
#include <keysim/server/Scenario.h>

#include <keysim/model/InputFile.h>
#include <keysim/server/ServerConfig.h>

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace keysim {
namespace {

// Every parse error goes through here, so callers see the 1-based line number and the line with
// its comment already removed.
[[noreturn]] void Fail(int line, const std::string& text, const std::string& what)
{
    throw std::runtime_error("scenario line " + std::to_string(line) + " \"" + text + "\": " + what);
}

// Accepts only a whole word: "12" gives 12, but "12x" or "" fail because the end pointer must
// reach the word's end. With base 16 a "0x" prefix fails the same way, so hex words are written
// like "1a".
bool ParseInt(const std::string& word, int64_t& value, int base = 10)
{
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    return !word.empty() && ec == std::errc() && ptr == end;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

}  // namespace

Scenario ParseScenario(const std::string& text)
{
    Scenario scenario;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Anything from '#' on is a comment, so "kbd held # note" keeps only two words.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        // A lone word names no fault; blank and comment-only lines were already skipped above.
        if (w.size() < 2)
            Fail(lineNumber, line, "expected <device> <fault>");

        FaultRule rule;
        rule.device = w[0];
        rule.line = lineNumber;
        std::string description;
        // The rule's text is the words rejoined by single spaces, so runs of spaces or tabs in the
        // source collapse.
        for (const auto& word : w)
            description += (description.empty() ? "" : " ") + word;
        rule.text = description;

        size_t next = 2;  // first word after the fault's own arguments
        // Reads word `at` as an integer in [min, max] or fails the line; an index past the last
        // word also fails, so a missing argument reports the expected range.
        auto needNumber = [&](size_t at, int64_t min, int64_t max) {
            int64_t value = 0;
            if (at >= w.size() || !ParseInt(w[at], value) || value < min || value > max)
                Fail(lineNumber, line, "expected a number from " + std::to_string(min) + " to " + std::to_string(max));
            return value;
        };
        const std::string& fault = w[1];
        if (fault == "held") {
            rule.kind = FaultKind::Held;
            // held, report_length and unplug_after default to kCountAlways and take no count or
            // skip option below.
            rule.count = kCountAlways;
        } else if (fault == "set_feature" || fault == "get_feature") {
            rule.kind = fault == "set_feature" ? FaultKind::SetFeatureError : FaultKind::GetFeatureError;
            if (w.size() < 3 || w[2] != "error")
                Fail(lineNumber, line, "expected " + fault + " error <code>");
            // The error code must be at least 1; e.g. "pad set_feature error 5" gives value 5, and
            // options start at word 4.
            rule.value = needNumber(3, 1, 0xFFFFFFFFll);
            next = 4;
        } else if (fault == "no_marker") {
            rule.kind = FaultKind::NoMarker;
        } else if (fault == "status") {
            rule.kind = FaultKind::Status;
            rule.value = needNumber(2, -32768, 32767);
            next = 3;
        } else if (fault == "report_length") {
            rule.kind = FaultKind::ReportLength;
            rule.value = needNumber(2, kMinReportLength, kMaxReportLength);
            rule.count = kCountAlways;
            next = 3;
        } else if (fault == "short") {
            rule.kind = FaultKind::Short;
            rule.value = needNumber(2, 0, kMaxReportLength);
            next = 3;
        } else if (fault == "unplug_after") {
            rule.kind = FaultKind::UnplugAfter;
            rule.value = needNumber(2, 0, 0x7FFFFFFF);
            rule.count = kCountAlways;
            next = 3;
        } else if (fault == "answer_byte") {
            rule.kind = FaultKind::AnswerByte;
            rule.value = needNumber(2, 0, kMaxReportLength - 1);
            int64_t byte = 0;
            // The second argument is parsed as hex: "pad answer_byte 3 7f" gives value 3 and
            // answerByte 0x7F.
            if (w.size() < 4 || !ParseInt(w[3], byte, 16) || byte < 0 || byte > 0xFF)
                Fail(lineNumber, line, "expected answer_byte <place> <two hex digits>");
            rule.answerByte = static_cast<uint8_t>(byte);
            next = 4;
        } else {
            Fail(lineNumber, line, "unknown fault \"" + fault + "\"");
        }

        // These decide which options a kind accepts; an option word not allowed for the kind lands
        // in the final else and fails the line.
        const bool counted =
            rule.kind != FaultKind::Held && rule.kind != FaultKind::ReportLength && rule.kind != FaultKind::UnplugAfter;
        const bool commandFilter = rule.kind == FaultKind::SetFeatureError || rule.kind == FaultKind::GetFeatureError ||
                                   rule.kind == FaultKind::Status || rule.kind == FaultKind::AnswerByte;
        // Options may come in any order and may repeat, a later one overwriting an earlier one.
        // Trace: "kbd status -5 count 2 command 1a" gives value -5, count 2 and command 0x1A.
        while (next < w.size()) {
            const std::string& option = w[next];
            if (option == "count" && counted) {
                // "count *" restores kCountAlways; any other count must be at least 1.
                if (next + 1 < w.size() && w[next + 1] == "*")
                    rule.count = kCountAlways;
                else
                    rule.count = static_cast<int>(needNumber(next + 1, 1, 0x7FFFFFFF));
                next += 2;
            } else if (option == "skip" && counted) {
                rule.skip = static_cast<int>(needNumber(next + 1, 0, 0x7FFFFFFF));
                next += 2;
            } else if (option == "command" && commandFilter) {
                int64_t command = 0;
                if (next + 1 >= w.size() || !ParseInt(w[next + 1], command, 16) || command < 0 || command > 0xFF)
                    Fail(lineNumber, line, "expected command <two hex digits>");
                rule.command = static_cast<uint8_t>(command);
                next += 2;
            } else if (option == "delivered" && rule.kind == FaultKind::SetFeatureError) {
                rule.delivered = true;
                ++next;
            } else {
                Fail(lineNumber, line, "unexpected \"" + option + "\"");
            }
        }
        scenario.rules.push_back(rule);
    }
    return scenario;
}

Scenario LoadScenarioFile(const std::string& path) { return ParseScenario(ReadInputFile(path, "scenario file")); }

}  // namespace keysim
