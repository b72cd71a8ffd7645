// What the worksheet geometry needs from the windowing system and from a tool window. The
// Windows code implements both over HWNDs; tests use fakes.
#pragma once

#include <cstdint>
#include <string>

namespace gridmate {

// A window handle as a number (an HWND's value); 0 is no window.
using WindowId = std::uint64_t;

class IDesktopInfo {
  public:
    virtual ~IDesktopInfo() = default;
    // The screen's resolution (LOGPIXELSX, LOGPIXELSY of the screen device context).
    virtual double DpiX() const = 0;
    virtual double DpiY() const = 0;
    virtual WindowId FocusWindow() const = 0;
    virtual WindowId ForegroundWindow() const = 0;
    virtual std::u16string ClassName(WindowId window) const = 0;
    virtual WindowId Parent(WindowId window) const = 0;
    virtual WindowId FirstChild(WindowId window) const = 0;
    virtual WindowId NextSibling(WindowId window) const = 0;
    // Screen position of the client area's top-left corner; false when it cannot be read.
    virtual bool ClientOrigin(WindowId window, int& x, int& y) const = 0;
    // The full-screen work size (SM_CXFULLSCREEN, SM_CYFULLSCREEN).
    virtual int FullScreenWidth() const = 0;
    virtual int FullScreenHeight() const = 0;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // True when the two rectangles share at least one pixel (as IntersectRect).
    bool Intersects(const PixelRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom &&
               left < right && top < bottom && o.left < o.right && o.top < o.bottom;
    }
};

// A modeless tool window that stays off the selected cell and follows the selection.
class ISelectionFollower {
  public:
    virtual ~ISelectionFollower() = default;
    virtual PixelRect WindowRect() const = 0;
    // Moves the window without changing its size or z-order.
    virtual void MoveTo(int x, int y) = 0;
    virtual void SelectionNotification(const std::u16string& sheetName,
                                       const std::u16string& address) = 0;
};

}  // namespace gridmate
