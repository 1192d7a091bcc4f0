/*
 * Finds the attached key whose chip ID matches an update file's text. Keys are visited by index
 * from 0, and a key whose chip ID cannot be read is passed over. The search ends at the first
 * index with no key. Matching folds only ASCII letters and compares GBK two-byte characters byte
 * for byte.
 */
#include <update/KeySearch.h>

#include <keyclient/KeyHold.h>
#include <platform/ansi.h>

#include <cstring>

namespace update {
namespace {

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The path of the key with the index, found under "ex_sim"; false when there is none.
bool FindKeyWithIndex(keyclient::Lumo& lumo, int index, keyclient::KeyPathBuffer& keyPath)
{
    const keyclient::KeyHold hold;
    // The path is cleared before the hold is checked, so a search that finds nothing leaves it
    // empty.
    std::memset(keyPath, 0, sizeof keyPath);
    if (!hold.Held())
        return false;
    int count = 0;
    return lumo.FindDevice(keyPath, index, count);
}

}  // namespace

bool SameTextNoCase(std::string_view left, std::string_view right)
{
    size_t i = 0;
    while (i < left.size() && i < right.size()) {
        // A lead byte opens a pair only when another byte follows it. A lead byte at the end is
        // compared alone, so "A\xB0" and "a\xB0" match.
        const bool leftPair = IsGbkLeadByte(static_cast<unsigned char>(left[i])) && i + 1 < left.size();
        const bool rightPair = IsGbkLeadByte(static_cast<unsigned char>(right[i])) && i + 1 < right.size();
        if (leftPair || rightPair) {
            if (!leftPair || !rightPair || left[i] != right[i] || left[i + 1] != right[i + 1])
                return false;
            i += 2;
            continue;
        }
        if (FoldAscii(left[i]) != FoldAscii(right[i]))
            return false;
        ++i;
    }
    // Equal prefixes still differ when one text is longer, so "ABC" against "ABCD" gives false.
    return left.size() == right.size();
}

bool FindKeyByChipId(keyclient::Lumo& lumo, std::string_view chipIdText, keyclient::KeyPathBuffer& keyPath)
{
    keyclient::ChipIdText keyChipId = {};
    for (int index = 0;; ++index) {
        if (!FindKeyWithIndex(lumo, index, keyPath))
            return false;
        if (lumo.GetChipID(keyChipId, keyPath) != keyclient::kOk)
            continue;
        if (SameTextNoCase(std::string_view(keyChipId, ::strnlen(keyChipId, sizeof keyChipId)), chipIdText))
            return true;
    }
}

std::string KeyNotFoundMessage(std::string_view chipIdText)
{
    return "未找到芯片ID为“" + platform::ansi::FromAnsi(chipIdText) + "”的加密锁，请插入对应的授权锁后再进行操作。";
}

}  // namespace update
