// Finding keys among the present HID interfaces by vendor and product id.
#pragma once

#include <keylib/ResultCode.h>

#include <cstdint>
#include <string>

namespace keylib {

// Walks the present HID interfaces from the first and counts the accepted keys
// that open for reading and writing; true when the key with the wanted index was
// found, path then being its key path. After "not found" the path names no key.
bool FindDevice(int16_t wantedIndex, std::string& path);

// 0 when the key with that index is found (its key path in path), -92 when not.
ResultCode FindKeyByIndex(int16_t keyIndex, std::string& path);

}  // namespace keylib
