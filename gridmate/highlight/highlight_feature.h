// The highlight as a feature: per Excel main window one CHighLightCell, an overlay that tints
// bands from the selected cells to the edges of the visible grid (up, down, left, right) or,
// reversed, everything but the selection. Window tracking drives it through its role
// (IHighlightState): made with the window's state, shown or hidden by the ribbon's check box and
// by the focus rule of the deferred UI update, moved on every selection change and update.
//
// The overlay window belongs to the platform: the Windows wiring gives its factory with
// SetHighlightWindows before the add-in connects. Without it the window has no highlight.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/window_roles.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate {

struct WindowOptions;

// The overlay window of the highlight.
class IHighlightOverlay {
  public:
    virtual ~IHighlightOverlay() = default;
    // The selection, in screen pixels; repaints only when it changed.
    virtual void SetRect(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) = 0;
    virtual void SetStyle(bool up, bool down, bool left, bool right, bool reversed) = 0;
    virtual void SetColour(std::uint32_t colour) = 0;  // COLORREF
    virtual void SetOpacity(std::int32_t percent) = 0;
    // Onto the grid's cell area, without activation, z-order unchanged.
    virtual void Move(std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height) = 0;
    virtual void Show() = 0;  // without activation
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
};

// Makes the overlay owned by an Excel main window; null when it cannot be made.
using HighlightOverlayFactory =
    std::function<std::unique_ptr<IHighlightOverlay>(WindowHandle owner)>;

// The process-wide factory, read when a window's highlight is made.
void SetHighlightWindows(HighlightOverlayFactory factory);

class HighlightState final : public IHighlightState {
  public:
    explicit HighlightState(CWindowItem& item);

    // IHighlightState
    void CreateOverlay() override;
    std::optional<bool> OverlayVisible() override;
    void ShowOverlay(bool shown) override;
    void MoveOverlay(const DispatchRef& cell) override;

    // Hands the window's options to the overlay (when it has one).
    void ApplyOptions(const WindowOptions& options);
    IHighlightOverlay* Overlay() const { return overlay_.get(); }

  private:
    CWindowItem& item_;
    std::unique_ptr<IHighlightOverlay> overlay_;
};

// Registers the highlight's window state and its listener for the appearance options.
void RegisterHighlight(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate
