// The chip ID that the dialog shows at start and on "获取加密狗唯一ID": read from the
// one attached key, or the message that says why not. Headless: the dialog shows it.
#pragma once

#include <keyclient/Lumo.h>

#include <string>

namespace update {

struct KeyChipId {
    enum class Outcome {
        SeveralKeys,  // a second key answers FindPort: nothing is read
        NoKey,        // no key answers FindPort: nothing is read
        ReadFailed,   // the one key's GetChipID failed
        Read,         // chipId holds the key's chip ID text
    };
    Outcome outcome = Outcome::NoKey;
    std::string chipId;   // the chip ID text, as the key gave it (Read)
    std::string message;  // what to show (UTF-8); empty when read
};

// Looks for exactly one key (a second key first, then the first, keyPath holding the
// path FindPort gave) and reads its chip ID.
KeyChipId ReadChipIdOfTheOneKey(keyclient::Lumo& lumo, keyclient::KeyPathBuffer& keyPath);

}  // namespace update
