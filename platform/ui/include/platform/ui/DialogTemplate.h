// A dialog as a table: the dialog's caption, font and size, and its controls in
// template order (which is also the tab order), with positions in dialog units.
#pragma once

#include <platform/kernel.h>

#include <string>
#include <vector>

namespace platform::ui {

inline constexpr int IDC_STATIC = -1;

enum class ControlKind {
    PushButton,
    DefPushButton,  // the dialog's default button
    Edit,
    Label,
    GroupBox,
    Icon,  // shows the icon resource named by ControlTemplate::iconId
};

// Control styles the templates use.
inline constexpr DWORD ES_MULTILINE = 0x0004u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr DWORD ES_READONLY = 0x0800u;
inline constexpr DWORD SS_CENTER = 0x0001u;
inline constexpr DWORD SS_RIGHT = 0x0002u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Label;
    std::string text;                  // UTF-8
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;                   // ES_*, SS_*, WS_DISABLED; edits and buttons are tab stops
    int iconId = 0;                    // for ControlKind::Icon
    bool operator==(const ControlTemplate&) const = default;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::string fontName;  // the face the template names; an installed CJK face stands in
    int pointSize = 9;
    int cx = 0, cy = 0;  // client size in dialog units
    bool centred = false;
    bool systemMenu = true;
    bool minimizeBox = false;
    std::vector<ControlTemplate> controls;
};

// A rectangle in pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The dialog base units of a font: its average character width and its height in pixels.
struct DialogBaseUnits {
    int x = 0;  // average character width
    int y = 0;  // character height
};

// Dialog units to pixels as the platform converts them:
// x_px = x_du * base.x / 4, y_px = y_du * base.y / 8, each rounded to the nearest pixel.
PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, DialogBaseUnits base);

}  // namespace platform::ui
