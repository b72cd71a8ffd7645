/*
 * Answers IDesktopInfo from Win32: window handles pass as numbers through uintptr_t, and window
 * relations, class names, client origins, screen resolution and full-screen metrics come from
 * single user32 and gdi32 calls. The resolution falls back to 96 whenever it cannot be read, and a
 * window id of 0 gives an empty class name or no origin.
 */
#include "gridmate/worksheet/win/desktop_info.h"

#include <windows.h>

namespace gridmate::win {
namespace {

// The conversions keep the handle's bits, so ToId(ToHwnd(id)) == id, and a null handle maps to 0.
HWND ToHwnd(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}
WindowId ToId(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
}

// The screen device context is released after each read; a missing context or a value of 0 or less
// gives 96.
double ScreenResolution(int index) {
    const HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        return 96.0;
    }
    const int dpi = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

double Win32DesktopInfo::DpiX() const {
    return ScreenResolution(LOGPIXELSX);
}

double Win32DesktopInfo::DpiY() const {
    return ScreenResolution(LOGPIXELSY);
}

WindowId Win32DesktopInfo::FocusWindow() const {
    return ToId(GetFocus());
}

WindowId Win32DesktopInfo::ForegroundWindow() const {
    return ToId(GetForegroundWindow());
}

std::u16string Win32DesktopInfo::ClassName(WindowId window) const {
    wchar_t name[256];
    // A buffer of 256 holds any class name; when the window is 0 or the call fails the length is
    // 0, and the text is empty.
    const int length = window != 0 ? GetClassNameW(ToHwnd(window), name, 256) : 0;
    return std::u16string(reinterpret_cast<const char16_t*>(name),
                          static_cast<std::size_t>(length > 0 ? length : 0));
}

WindowId Win32DesktopInfo::Parent(WindowId window) const {
    return ToId(GetParent(ToHwnd(window)));
}

WindowId Win32DesktopInfo::FirstChild(WindowId window) const {
    return ToId(GetWindow(ToHwnd(window), GW_CHILD));
}

WindowId Win32DesktopInfo::NextSibling(WindowId window) const {
    return ToId(GetWindow(ToHwnd(window), GW_HWNDNEXT));
}

bool Win32DesktopInfo::ClientOrigin(WindowId window, int& x, int& y) const {
    // Converting the client point (0, 0) gives the client area's top-left corner in screen
    // coordinates.
    POINT origin{0, 0};
    if (window == 0 || !ClientToScreen(ToHwnd(window), &origin)) {
        return false;
    }
    x = origin.x;
    y = origin.y;
    return true;
}

int Win32DesktopInfo::FullScreenWidth() const {
    return GetSystemMetrics(SM_CXFULLSCREEN);
}

int Win32DesktopInfo::FullScreenHeight() const {
    return GetSystemMetrics(SM_CYFULLSCREEN);
}

}  // namespace gridmate::win
