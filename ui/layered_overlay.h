// CLayeredOverlay: a window that draws over Excel's grid without ever being in the way: layered
// (see-through where it paints the key colour RGB(0,120,120), the rest at its opacity),
// transparent to the mouse (clicks reach the grid below), never activated, no caption or border,
// not in the taskbar. It is owned by the Excel main window it serves, so it stays above that
// window and goes below other programs' windows with it.
//
// What it shows is rendered into a cached 32-bit bitmap of the window's size by Render (a
// derived class's), and painting copies that bitmap to the window in one BitBlt: no flicker, and
// WM_PAINT costs the same however much is drawn. WM_PRINTCLIENT copies the same bitmap, which
// lets tests read what was painted (PrintWindow) where the screen cannot show it (no compositor
// under Xvfb).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/gdi.h"

namespace gridmate::ui {

// RGB(0,120,120): pixels of this colour are fully transparent.
inline constexpr COLORREF kOverlayKeyColour = RGB(0, 120, 120);

// The layered alpha of an opacity in percent (integer division: 30 -> 76, 100 -> 255).
constexpr BYTE OverlayAlpha(int percent) {
    const int clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    return static_cast<BYTE>(clamped * 255 / 100);
}

class CLayeredOverlay {
  public:
    CLayeredOverlay() = default;
    virtual ~CLayeredOverlay();
    CLayeredOverlay(const CLayeredOverlay&) = delete;
    CLayeredOverlay& operator=(const CLayeredOverlay&) = delete;

    // Makes the window, hidden, owned by owner (may be null), and raises it to the top of its
    // owner's windows without activating it. name is its window text (for tools that look at
    // windows). False when the window cannot be made.
    bool Create(HWND owner, const wchar_t* name);
    void Destroy();
    HWND Handle() const { return hwnd_; }

    void SetOpacity(int percent);
    int Opacity() const { return opacity_; }
    // Onto a screen rectangle: no activation, z-order unchanged.
    void MoveTo(int left, int top, int width, int height);
    void Show();  // without activation
    void Hide();
    bool Visible() const { return hwnd_ != nullptr && IsWindowVisible(hwnd_) != FALSE; }
    // Renders the bitmap again and paints it.
    void Repaint();

    // The cached bitmap's pixel (0x00RRGGBB) at a client position; the key colour outside.
    std::uint32_t PaintedPixel(int x, int y) const;
    int Width() const { return width_; }
    int Height() const { return height_; }

  protected:
    // Draws into pixels (0x00RRGGBB, top-down rows of width) the client area, whose top-left
    // corner is at origin on the screen. The bitmap is filled with the key colour before.
    virtual void Render(std::uint32_t* pixels, int width, int height, POINT origin) = 0;

    // Fills a client rectangle, clipped to the bitmap, with a COLORREF.
    static void Fill(std::uint32_t* pixels, int width, int height, RECT area, COLORREF colour);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Render();

    HWND hwnd_ = nullptr;
    int opacity_ = 100;
    int width_ = 0;
    int height_ = 0;
    UniqueMemoryDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ oldBitmap_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

// 0x00RRGGBB of a COLORREF (0x00BBGGRR), as the bitmap stores it.
constexpr std::uint32_t PixelOf(COLORREF colour) {
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

}  // namespace gridmate::ui
