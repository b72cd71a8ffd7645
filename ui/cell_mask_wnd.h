// CCellMaskWnd: an overlay that marks cells: a blue or red flag in a cell's top-right corner, or
// the cell filled with a colour. The bookmarks draw their marks with two of them; any window can
// use one of its own to tint a cell:
//
//   ui::CCellMaskWnd tint;
//   tint.Create(excelMainWindow);
//   tint.ShowTint(cellOnScreen, RGB(255, 255, 0), 40);   // the cell, yellow at 40 %
//   tint.Hide();
//
// Flags are the icons 175 (blue) and 199 (red) of the module that holds this code, drawn at 16,
// 24 or 32 pixels after the cell's smaller side: below 22 pixels 16, below 30 pixels 24, else 32.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ui/layered_overlay.h"

namespace gridmate::ui {

class CCellMaskWnd : public CLayeredOverlay {
  public:
    static constexpr int kBlueFlag = 1;
    static constexpr int kRedFlag = 2;
    static constexpr int kBlueFlagIcon = 175;
    static constexpr int kRedFlagIcon = 199;

    // One rectangle to paint, in screen pixels; kind 1 and 2 are the flags, anything else a fill.
    struct MaskRect {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        int kind = 0;
        COLORREF colour = 0;
    };

    // The flags' icons come from module (null: the module holding this code).
    explicit CCellMaskWnd(HMODULE iconModule = nullptr);

    // Made hidden; the opacity starts at 30 percent.
    bool Create(HWND owner, const wchar_t* name = L"Cell mask");

    void ClearRects() { rects_.clear(); }
    void AddRect(const MaskRect& rect) { rects_.push_back(rect); }
    const std::vector<MaskRect>& Rects() const { return rects_; }

    // Covers exactly one screen rectangle with colour at opacity and shows it.
    void ShowTint(const RECT& cell, COLORREF colour, int opacity);

    // The flag size for a cell of that many pixels.
    static int FlagSize(int width, int height);

  protected:
    void Render(std::uint32_t* pixels, int width, int height, POINT origin) override;

  private:
    // A flag's pixels (0xAARRGGBB, not premultiplied), size x size; empty when the icon is
    // missing.
    const std::vector<std::uint32_t>& Flag(int kind, int size);

    HMODULE iconModule_;
    std::vector<MaskRect> rects_;
    // [kind - 1][16, 24, 32]; loaded on first use.
    std::array<std::array<std::vector<std::uint32_t>, 3>, 2> flags_;
    std::array<std::array<bool, 3>, 2> loaded_{};
};

}  // namespace gridmate::ui
