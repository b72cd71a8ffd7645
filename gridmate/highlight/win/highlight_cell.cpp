/*
 * Paints the highlight in a layered overlay window and wraps that window for the feature behind
 * IHighlightOverlay. The setters store the selection rectangle, the band flags and the colour,
 * then ask for a repaint. The base class then calls Render with a pixel buffer for the overlay,
 * and Render fills the tinted bands around the selection. MakeHighlightWindows returns a factory
 * that builds one overlay per owner window and yields null when the window could not be created.
 */
#include "gridmate/highlight/win/highlight_cell.h"

namespace gridmate::win {

bool CHighLightCell::Create(HWND owner) {
    SetOpacity(20);
    return CLayeredOverlay::Create(owner, L"Highlight");
}

void CHighLightCell::SetRect(int left, int top, int width, int height) {
    const RECT selection{left, top, left + width, top + height};
    // Equal rectangles skip the repaint, so repeated selection events for the same cell cost
    // nothing; the first call always paints because hasSelection_ is still false.
    if (hasSelection_ && EqualRect(&selection, &selection_)) {
        return;
    }
    selection_ = selection;
    hasSelection_ = true;
    Repaint();
}

void CHighLightCell::SetStyle(bool up, bool down, bool left, bool right, bool reversed) {
    up_ = up;
    down_ = down;
    left_ = left;
    right_ = right;
    reversed_ = reversed;
    Repaint();
}

void CHighLightCell::SetColour(COLORREF colour) {
    colour_ = colour;
    Repaint();
}

void CHighLightCell::Render(std::uint32_t* pixels, int width, int height, POINT origin) {
    if (!hasSelection_) {
        return;
    }
    // The selection is kept in screen coordinates, and subtracting the buffer's origin makes it
    // buffer-relative: a selection at x=500 over an overlay at x=400 starts at column 100.
    const RECT sel{selection_.left - origin.x, selection_.top - origin.y,
                   selection_.right - origin.x, selection_.bottom - origin.y};
    // Reversed fills the whole buffer, then fills the selection with ui::kOverlayKeyColour. The
    // band fills below still run and paint their strips again in the same colour.
    if (reversed_) {
        Fill(pixels, width, height, RECT{0, 0, width, height}, colour_);
        Fill(pixels, width, height, sel, ui::kOverlayKeyColour);
    }
    if (up_) {
        // Each band runs from the selection's edge to the buffer's edge within the selection's own
        // columns or rows, so the corners diagonal to the selection stay unpainted unless
        // reversed.
        Fill(pixels, width, height, RECT{sel.left, 0, sel.right, sel.top}, colour_);
    }
    if (down_) {
        Fill(pixels, width, height, RECT{sel.left, sel.bottom, sel.right, height}, colour_);
    }
    if (left_) {
        Fill(pixels, width, height, RECT{0, sel.top, sel.left, sel.bottom}, colour_);
    }
    if (right_) {
        Fill(pixels, width, height, RECT{sel.right, sel.top, width, sel.bottom}, colour_);
    }
}

namespace {

class HighlightOverlay final : public IHighlightOverlay {
  public:
    explicit HighlightOverlay(HWND owner) { window_.Create(owner); }
    bool Exists() const { return window_.Handle() != nullptr; }

    void SetRect(std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height) override {
        window_.SetRect(left, top, width, height);
    }
    void SetStyle(bool up, bool down, bool left, bool right, bool reversed) override {
        window_.SetStyle(up, down, left, right, reversed);
    }
    void SetColour(std::uint32_t colour) override {
        window_.SetColour(static_cast<COLORREF>(colour));
    }
    void SetOpacity(std::int32_t percent) override { window_.SetOpacity(percent); }
    void Move(std::int32_t left, std::int32_t top, std::int32_t width,
              std::int32_t height) override {
        window_.MoveTo(left, top, width, height);
    }
    void Show() override { window_.Show(); }
    void Hide() override { window_.Hide(); }
    bool Visible() const override { return window_.Visible(); }

  private:
    CHighLightCell window_;
};

}  // namespace

HighlightOverlayFactory MakeHighlightWindows() {
    return [](WindowHandle owner) -> std::unique_ptr<IHighlightOverlay> {
        auto overlay = std::make_unique<HighlightOverlay>(reinterpret_cast<HWND>(owner));
        // Exists tests the window handle after Create, so a failed create gives null rather than
        // an overlay that cannot draw.
        if (!overlay->Exists()) {
            return nullptr;
        }
        return overlay;
    };
}

}  // namespace gridmate::win
