/*
 * Reads the chip ID of the one attached key. The search for exactly one key decides first, and the
 * chip ID is asked for only when it finds one. Each outcome carries its own message, and a failed
 * read puts the client's code into its text.
 */
#include <update/KeyChipId.h>

#include <keyclient/OneKey.h>

#include <cstdio>
#include <cstring>

namespace update {

KeyChipId ReadChipIdOfTheOneKey(keyclient::Lumo& lumo, keyclient::KeyPathBuffer& keyPath)
{
    KeyChipId found;
    switch (keyclient::FindTheOneKey(lumo, keyPath)) {
    case keyclient::AttachedKeys::Several:
        found.outcome = KeyChipId::Outcome::SeveralKeys;
        found.message = keyclient::kSeveralKeysMessage;
        return found;
    case keyclient::AttachedKeys::None:
        found.outcome = KeyChipId::Outcome::NoKey;
        found.message = keyclient::kNoKeyMessage;
        return found;
    case keyclient::AttachedKeys::One: break;
    }
    keyclient::ChipIdText chipId = {};
    const int code = lumo.GetChipID(chipId, keyPath);
    if (code != keyclient::kOk) {
        char message[128];
        std::snprintf(message, sizeof message, "返回加密狗芯片唯一ID时错误,错误码为：%d", code);
        found.outcome = KeyChipId::Outcome::ReadFailed;
        found.message = message;
        return found;
    }
    found.outcome = KeyChipId::Outcome::Read;
    // The ID is kept up to its first NUL, or at the buffer's full width when it holds none.
    found.chipId.assign(chipId, ::strnlen(chipId, sizeof chipId));
    return found;
}

}  // namespace update
