// The windowing system as the worksheet geometry sees it (IDesktopInfo), over Win32: window
// classes and relations, the screen's resolution and the full-screen work size. Gives the tool
// windows the screen facts KeepOffCell needs to move them off the selected cell.
#pragma once

#include <string>

#include "gridmate/worksheet/desktop.h"

namespace gridmate::win {

class Win32DesktopInfo final : public IDesktopInfo {
  public:
    double DpiX() const override;
    double DpiY() const override;
    WindowId FocusWindow() const override;
    WindowId ForegroundWindow() const override;
    std::u16string ClassName(WindowId window) const override;
    WindowId Parent(WindowId window) const override;
    WindowId FirstChild(WindowId window) const override;
    WindowId NextSibling(WindowId window) const override;
    bool ClientOrigin(WindowId window, int& x, int& y) const override;
    int FullScreenWidth() const override;
    int FullScreenHeight() const override;
};

}  // namespace gridmate::win
