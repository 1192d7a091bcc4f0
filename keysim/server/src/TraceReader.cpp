/*
 * Reads trace files back into TraceEvent records. FlatJson parses one line as a single flat object
 * of string and integer values and hands each name and value to a callback. ParseTraceLine fills
 * the event from the names it knows and requires pid, device, event and report. ReadTraceFile
 * applies this to every non-empty line and throws on the first bad one, and Filter selects events
 * by name and device.
 */
#include <keysim/server/TraceReader.h>

#include <keysim/model/Hex.h>

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace keysim {
namespace {

// A minimal reader of the flat objects the trace writes: string and integer values only.
class FlatJson {
public:
    // Holds a reference to the text, so the parser must not outlive the line it reads.
    explicit FlatJson(const std::string& text) : text_(text) {}

    template <typename Visit> void Parse(Visit&& visit)
    {
        Expect('{');
        if (Peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                const std::string name = String();
                Expect(':');
                // The callback's third argument tells a string value from a number, so the caller
                // can ignore a name paired with the wrong kind.
                if (Peek() == '"') {
                    visit(name, String(), true);
                } else {
                    // Numbers are runs of '-' and digits only. "1.5" stops at '.', which then
                    // fails as neither ',' nor '}', while "--1" passes here and is rejected later
                    // by ToInt.
                    const size_t start = at_;
                    while (at_ < text_.size() && (text_[at_] == '-' || (text_[at_] >= '0' && text_[at_] <= '9')))
                        ++at_;
                    if (start == at_)
                        Fail("expected a value");
                    visit(name, text_.substr(start, at_ - start), false);
                }
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                Expect('}');
                break;
            }
        }
        // Only spaces and carriage returns may follow the closing brace, which lets CRLF lines
        // parse.
        if (Peek() != '\0')
            Fail("text after the object");
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error("trace line \"" + text_ + "\": " + what);
    }
    // Skips spaces and '\r' only, so a tab counts as a character. Returns '\0' at the end, so
    // Expect and the checks fail there.
    char Peek()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\r'))
            ++at_;
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    void Expect(char c)
    {
        if (Peek() != c)
            Fail(std::string("expected '") + c + "'");
        ++at_;
    }
    std::string String()
    {
        Expect('"');
        std::string value;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                if (at_ >= text_.size())
                    Fail("unterminated escape");
                c = text_[at_++];
                if (c == 'u') {
                    if (at_ + 4 > text_.size())
                        Fail("short \\u escape");
                    unsigned code = 0;
                    auto [p, ec] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
                    if (ec != std::errc() || p != text_.data() + at_ + 4 || code > 0x7F)
                        Fail("unsupported \\u escape");
                    c = static_cast<char>(code);
                    at_ += 4;
                }
            }
            value += c;
        }
        Expect('"');
        return value;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Converts the whole string: trailing text or a value out of Int's range fails, so a pid of "-1"
// is rejected for uint32_t.
template <typename Int> Int ToInt(const std::string& line, const std::string& value)
{
    Int result{};
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (ec != std::errc() || p != value.data() + value.size())
        throw std::runtime_error("trace line \"" + line + "\": bad number " + value);
    return result;
}

}  // namespace

TraceEvent ParseTraceLine(const std::string& line)
{
    TraceEvent event;
    event.line = line;
    bool havePid = false, haveDevice = false, haveEvent = false, haveReport = false;
    FlatJson json(line);
    json.Parse([&](const std::string& name, const std::string& value, bool isString) {
        // Unknown names, and known names with the wrong value kind, are skipped; a repeated name
        // overwrites the earlier value.
        if (name == "pid" && !isString) {
            event.pid = ToInt<uint32_t>(line, value);
            havePid = true;
        } else if (name == "device" && !isString) {
            event.device = ToInt<int>(line, value);
            haveDevice = true;
        } else if (name == "event" && isString) {
            event.event = value;
            haveEvent = true;
        } else if (name == "report" && isString) {
            auto bytes = ParseHex(value);
            if (!bytes)
                throw std::runtime_error("trace line \"" + line + "\": bad report bytes");
            event.report = std::move(*bytes);
            haveReport = true;
        } else if (name == "fault" && isString) {
            event.fault = value;
        } else if (name == "cdb" && isString) {
            auto bytes = ParseHex(value);
            if (!bytes)
                throw std::runtime_error("trace line \"" + line + "\": bad cdb bytes");
            event.cdb = std::move(*bytes);
        }
    });
    // fault and cdb are optional, matching the writer, which leaves them out when empty.
    if (!havePid || !haveDevice || !haveEvent || !haveReport)
        throw std::runtime_error("trace line \"" + line + "\": pid, device, event or report missing");
    return event;
}

std::vector<TraceEvent> ReadTraceFile(const std::string& path)
{
    std::vector<TraceEvent> events;
    // A file that cannot be opened reads as no lines and gives an empty list.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            events.push_back(ParseTraceLine(line));
    return events;
}

std::vector<TraceEvent> Filter(const std::vector<TraceEvent>& events, std::string_view event, int device)
{
    std::vector<TraceEvent> result;
    for (const TraceEvent& e : events)
        if (e.event == event && (device < 0 || e.device == device))
            result.push_back(e);
    return result;
}

}  // namespace keysim
