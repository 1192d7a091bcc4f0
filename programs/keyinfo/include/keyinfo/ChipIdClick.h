// The press of KeyInfoView's button GetChipBnt: count the keys, take the first
// key's path, read its chip ID into the text box. Its message boxes carry the
// title "错误", an OK button and no icon.
#pragma once

#include <keylib/Lumo.h>
#include <platform/ui/WindowText.h>

#include <string>

namespace keyinfo {

inline constexpr const char* kMessageTitle = "错误";
inline constexpr const char* kSeveralKeysMessage = "系统中存在多把加密锁，只对默认的锁进行操作。";
inline constexpr const char* kNoKeyMessage = "未找到加密锁,请插入加密锁后，再进行操作。";
inline constexpr const char* kReadErrorMessage = "返回加密狗芯片唯一ID错误";

enum class ClickOutcome {
    ChipIdShown,
    ReadFailed,  // the text box keeps what it showed
    NoKey,       // the program must end now
};

// keyPath is the window's key path, overwritten by the searches.
ClickOutcome GetChipBntClick(keylib::Lumo& lumo, std::string& keyPath, platform::ui::WindowText& txtChipID);

}  // namespace keyinfo
