// The platform's filter text of a file dialog, as a list of filters.
#include <platform/ui/PromptService.h>

namespace platform::ui {

std::vector<FileFilter> FiltersFromPairs(std::string_view pairs)
{
    std::vector<FileFilter> filters;
    // Takes the text up to the next NUL and drops it along with the NUL; a last string with no NUL
    // takes the rest, and an exhausted view gives nothing.
    auto nextString = [&pairs]() -> std::optional<std::string> {
        if (pairs.empty())
            return std::nullopt;
        size_t end = pairs.find('\0');
        std::string text(pairs.substr(0, end));
        pairs.remove_prefix(end == std::string_view::npos ? pairs.size() : end + 1);
        return text;
    };
    while (true) {
        std::optional<std::string> description = nextString();
        // An empty description is the list's terminator, so "A\0*.a;\0\0" stops after one filter.
        if (!description || description->empty())
            break;
        std::optional<std::string> patterns = nextString();
        // A description whose patterns are missing or empty ends the list and is dropped.
        if (!patterns || patterns->empty())
            break;
        filters.push_back({*description, *patterns});
    }
    return filters;
}

std::vector<std::string> PatternsOf(const FileFilter& filter)
{
    std::vector<std::string> patterns;
    std::string_view rest = filter.patterns;
    // Splits at ';', trims spaces and skips empty pieces: " *.dat; *.txt ;" gives {"*.dat",
    // "*.txt"}.
    while (!rest.empty()) {
        size_t end = rest.find(';');
        std::string_view one = rest.substr(0, end);
        while (!one.empty() && one.front() == ' ')
            one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ')
            one.remove_suffix(1);
        if (!one.empty())
            patterns.emplace_back(one);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return patterns;
}

}  // namespace platform::ui
