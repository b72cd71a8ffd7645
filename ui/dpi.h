// Dots per inch of our windows. Dialogs are laid out in dialog units, which follow the font and so
// the DPI the window was made at. Where the host's thread is per-monitor aware (version 2), the
// system also rescales a dialog that moves to a monitor of another DPI and tells it with
// WM_DPICHANGED; what a window draws itself (pictures, its own fonts) is scaled by the window
// with these helpers.
#pragma once

#include <windows.h>

namespace gridmate::ui {

inline constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;  // 96

// The DPI a window is drawn at: its monitor's for a per-monitor aware thread, the system's
// otherwise.
UINT WindowDpi(HWND window);

// value (in pixels at 96 DPI) at dpi, rounded to the nearest pixel.
inline int ScaleForDpi(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}

// True when the calling thread is per-monitor DPI aware (version 2): the system then rescales
// dialogs between monitors.
bool ThreadIsPerMonitorAware();

}  // namespace gridmate::ui
