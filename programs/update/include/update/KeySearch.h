// The update's search for the attached key an update file was made for, and the
// message when there is none. Headless: the dialog shows what these return.
#pragma once

#include <keyclient/Lumo.h>

#include <string>
#include <string_view>

namespace update {

// Compares two ANSI (GBK) texts without regard to the case of their ASCII letters;
// a two-byte character is compared byte for byte, so its trail byte is never folded.
bool SameTextNoCase(std::string_view left, std::string_view right);

// Visits the attached keys in enumeration order (the device walk of each index under
// "ex_sim", released before the key's chip ID is read) and stops at the first key
// whose chip ID text matches chipIdText (ANSI, compared by SameTextNoCase). True with
// that key's path in keyPath; false when the keys run out (keyPath then names no key).
// A key whose chip ID cannot be read is passed over.
bool FindKeyByChipId(keyclient::Lumo& lumo, std::string_view chipIdText, keyclient::KeyPathBuffer& keyPath);

// The message shown when no attached key has the file's chip ID (chipIdText in ANSI;
// the message is UTF-8).
std::string KeyNotFoundMessage(std::string_view chipIdText);

}  // namespace update
