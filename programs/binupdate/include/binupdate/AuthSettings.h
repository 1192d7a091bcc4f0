// The settings file of the BIN update program: Setting.ini in the program's own
// folder, section "Auth", read once when the dialog starts and never written.
#pragma once

#include <cstddef>
#include <string>

namespace binupdate {

// Longest values taken, in ANSI (GBK) bytes: the code of edit 1000 and the BIN path of edit 1001.
inline constexpr size_t kVerCodeLength = 16;
inline constexpr size_t kBinFileLength = 255;

struct AuthSettings {
    std::string VerCode;  // UTF-8
    std::string BinFile;  // UTF-8
};

// The program's full path with its file name replaced by "Setting.ini"; empty when
// the path does not fit the program's buffer of 520 bytes.
std::string SettingsFileBesideProgram();

// VerCode and BinFile of section "Auth" in the file; an empty name, a missing file
// or a missing key gives an empty text. A value written in UTF-8 is taken as UTF-8, any other as GBK; a longer
// value is cut to its first kVerCodeLength or kBinFileLength ANSI bytes, at a
// character's end.
AuthSettings ReadAuthSettings(const std::string& settingsFile);

}  // namespace binupdate
