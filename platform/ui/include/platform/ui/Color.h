// Colours as the platform writes them: COLORREF 0x00BBGGRR.
#pragma once

#include <platform/kernel.h>

namespace platform::ui {

using COLORREF = DWORD;

// Packs red into the low byte, green into the next and blue into the third: RGB(0x12, 0x34, 0x56)
// gives 0x00563412, with the top byte left zero.
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
// Each getter shifts its byte back down and masks it, which undoes RGB.
constexpr BYTE GetRValue(COLORREF color) { return static_cast<BYTE>(color & 0xFFu); }
constexpr BYTE GetGValue(COLORREF color) { return static_cast<BYTE>((color >> 8) & 0xFFu); }
constexpr BYTE GetBValue(COLORREF color) { return static_cast<BYTE>((color >> 16) & 0xFFu); }

}  // namespace platform::ui
