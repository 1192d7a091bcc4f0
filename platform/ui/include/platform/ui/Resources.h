// The programs' resources: icons drawn by the framework and the string table a
// program registers.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QIcon;
class QImage;

namespace platform::ui {

// The program icon.
inline constexpr int IDR_MAINFRAME = 128;

// The icon with the resource id (IDR_MAINFRAME is the programs' key icon); an
// unknown id gives a null icon.
QIcon LoadIcon(int resourceId);

// The programs' key icon (IDR_MAINFRAME) at size x size pixels: the one drawing of
// the windows' icon and of the menu's (tools/write_key_icon writes it as PNG files
// for the package). Needs no Qt application.
QImage DrawKeyIcon(int size);

// Registers a program's string table (ids and UTF-8 texts), added to what is there.
void RegisterStrings(const std::vector<std::pair<unsigned, std::string>>& strings);
// The string with the id, empty when there is none.
std::string LoadString(unsigned id);

}  // namespace platform::ui
