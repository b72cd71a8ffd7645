// Small GDI helpers of the visible host: owners of fonts, brushes and pens, and a device context
// that paints off screen and is copied to the window in one step (no flicker).
#pragma once

#include <windows.h>

#include "gridmate/core/automation/win/unique_handle.h"

namespace xlsim::host {

struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type object) noexcept { DeleteObject(object); }
};
using UniqueGdiObject = gridmate::win::UniqueHandle<GdiObjectTraits>;

// Selects an object into a device context for the scope.
class SelectedObject {
  public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, old_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// An off-screen copy of a window's client area; Present() copies it to the window's DC.
class BufferedDc {
  public:
    BufferedDc(HDC target, int width, int height)
        : target_(target),
          width_(width),
          height_(height),
          dc_(CreateCompatibleDC(target)),
          bitmap_(CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1)),
          old_(SelectObject(dc_, bitmap_.Get())) {}
    ~BufferedDc() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    BufferedDc(const BufferedDc&) = delete;
    BufferedDc& operator=(const BufferedDc&) = delete;

    HDC Get() const { return dc_; }
    void Present() const { BitBlt(target_, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY); }

  private:
    HDC target_;
    int width_;
    int height_;
    HDC dc_;
    UniqueGdiObject bitmap_;
    HGDIOBJ old_;
};

inline void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// The user interface font (the system's message font) at a size in points for a dpi.
inline UniqueGdiObject MakeUiFont(int points, int dpi, int weight = FW_NORMAL,
                                  bool underline = false) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = -MulDiv(points, dpi, 72);
    font.lfWidth = 0;
    font.lfWeight = weight;
    font.lfUnderline = underline ? TRUE : FALSE;
    font.lfQuality = CLEARTYPE_QUALITY;
    return UniqueGdiObject(CreateFontIndirectW(&font));
}

}  // namespace xlsim::host
