// What the window Form1 of ChipIdTool does: at its load it checks that exactly one
// key is attached and shows that key's chip ID; each press of Command2 reads it
// again, shows it and, when the start found exactly one key, copies it to the
// clipboard. Message boxes carry the caption they are given (the program's title).
#pragma once

#include <platform/ui/WindowText.h>

#include <functional>
#include <string>

namespace chipid {

inline constexpr const char* kSeveralKeysMessage = "系统中存在着多把加密锁，请只插入要操作的锁后，再进行操作。";
inline constexpr const char* kNoKeyMessage = "未找到加密锁,请插入加密锁后，再进行操作。";
inline constexpr const char* kReadErrorMessage = "返回智能加密狗芯片唯一ID时错误";
inline constexpr const char* kCopiedMessage = "已复制ID到剪粘板中了。";

class ChipIdForm {
public:
    // Clears the clipboard and puts the plain text on it.
    using CopyToClipboard = std::function<void(const std::string& text)>;

    ChipIdForm(platform::ui::WindowText& text1, CopyToClipboard copy, std::string messageCaption);

    // The window's load: the start checks and the first read (never copied).
    void Form_Load();
    // The press of Command2: read, show and, with the copy flag set, copy.
    void Command2_Click();

    const std::string& KeyPath() const { return keyPath_; }
    bool CopyFlag() const { return copyFlag_; }

private:
    void Show(const char* text, unsigned type) const;

    platform::ui::WindowText& text1_;
    CopyToClipboard copy_;
    std::string messageCaption_;
    std::string keyPath_;
    bool copyFlag_ = false;
};

}  // namespace chipid
