// Fonts by the names the templates give: the named face when it is installed, else
// an installed face that covers Chinese text.
#pragma once

#include <platform/ui/DialogTemplate.h>

#include <string>

class QFont;

namespace platform::ui {

QFont ResolveFont(const std::string& faceName, int pointSize);
// The dialog base units of a font, measured as the platform measures them.
DialogBaseUnits BaseUnitsOf(const QFont& font);
// The family of an installed font that covers Simplified Chinese, empty when none is.
std::string InstalledCjkFamily();

}  // namespace platform::ui
