// The programs that work on exactly one attached key (the inspection and the remote data
// update programs) look for it the same way, and say the same when it is not so.
#pragma once

#include <keyclient/Lumo.h>

namespace keyclient {

enum class AttachedKeys { One, Several, None };

inline constexpr const char* kSeveralKeysMessage = "系统中存在多把加密锁，请只插入一把锁后再进行操作。";
inline constexpr const char* kNoKeyMessage = "未找到加密锁,请插入加密锁后，再进行操作。";

// Asks for a key with index 1 (a second key), then for the key with index 0. With
// exactly one key its path is left in keyPath. Only the device walk runs: no
// command reaches a key.
AttachedKeys FindTheOneKey(Lumo& lumo, KeyPathBuffer& keyPath);

}  // namespace keyclient
