/*
 * Turns a stamp text into a readable UTF-8 date and serial. Characters 0-11 are read as six
 * two-character fields, each passed through HexToInt, given an offset and followed by a label;
 * characters 12-15 become the serial. Slicing counts UTF-8 characters, not bytes.
 */
#include "src/ProduceDate.h"

#include "core/HexText.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace keylib {
namespace {

// The characters from..from + count - 1 (counting from 0) of a UTF-8 text; shorter or empty past its end.
std::string_view Piece(std::string_view text, size_t from, size_t count)
{
    // Records the byte offset of every character start, meaning every byte that is not a UTF-8
    // continuation byte.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u)
            starts.push_back(i);
    // The sentinel makes starts[last] valid when the slice runs to the end of the text.
    starts.push_back(text.size());
    const size_t characters = starts.size() - 1;
    if (from >= characters)
        return {};
    // The count is clipped, so a slice running past the end comes out shorter.
    const size_t last = std::min(from + count, characters);
    return text.substr(starts[from], starts[last] - starts[from]);
}

// One date field: where its two characters start, what is added to their value, and the label
// written after it.
struct DateField {
    size_t firstCharacter;
    int32_t offset;
    std::string_view after;
};

// Only the year gets an offset (2000 added to the value of characters 0-1); the last label also
// carries the "--" before the serial.
constexpr std::array<DateField, 6> kFields{{
    {0, 2000, "年"},
    {2, 0, "月"},
    {4, 0, "日"},
    {6, 0, "时"},
    {8, 0, "分"},
    {10, 0, "秒--"},
}};

}  // namespace

std::string SnToProduceDate(const std::string& InSn)
{
    std::string text;
    for (const DateField& field : kFields) {
        // A missing field passes an empty view to HexToInt.
        text += std::to_string(HexToInt(Piece(InSn, field.firstCharacter, 2)) + field.offset);
        text += field.after;
    }
    text += "序号：";
    text += std::to_string(HexToInt(Piece(InSn, 12, 4)));
    return text;
}

}  // namespace keylib
