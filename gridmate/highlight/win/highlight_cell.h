// CHighLightCell: the highlight's overlay window. It lies on the grid's cell area and tints, in
// one colour at one opacity, the bands from the selection to the area's edges (up, down, left,
// right, each optional) or, reversed, everything but the selection. The selection itself is
// never tinted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gridmate/highlight/highlight_feature.h"
#include "ui/layered_overlay.h"

namespace gridmate::win {

class CHighLightCell : public ui::CLayeredOverlay {
  public:
    // Made hidden with the defaults: all four bands, green, 20 percent.
    bool Create(HWND owner);

    // The selection on the screen; repaints when it changed.
    void SetRect(int left, int top, int width, int height);
    void SetStyle(bool up, bool down, bool left, bool right, bool reversed);
    void SetColour(COLORREF colour);
    void SetPercent(int percent) { SetOpacity(percent); }

  protected:
    void Render(std::uint32_t* pixels, int width, int height, POINT origin) override;

  private:
    RECT selection_{};
    bool hasSelection_ = false;
    bool up_ = true;
    bool down_ = true;
    bool left_ = true;
    bool right_ = true;
    bool reversed_ = false;
    COLORREF colour_ = RGB(0, 255, 0);
};

// The factory the wiring gives the highlight feature.
HighlightOverlayFactory MakeHighlightWindows();

}  // namespace gridmate::win
