/*
 * Each window item's HighlightState owns at most one overlay, made through the process-wide
 * factory that SetHighlightWindows stores and CreateOverlay reads. The window's options reach the
 * overlay when it is made and again each time HighlightEvents sees the appearance loaded.
 * ShowOverlay places the overlay as it shows it, because MoveOverlay does nothing while the
 * overlay is hidden. Placing asks WorksheetAccess for the selection's screen rectangle and the
 * active window's grid rectangle, and truncates both to pixels.
 */
#include "gridmate/highlight/highlight_feature.h"

#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

// A function-local static, so it exists on first use. It stays empty until SetHighlightWindows is
// called, and while it is empty CreateOverlay makes nothing.
HighlightOverlayFactory& Factory() {
    static HighlightOverlayFactory factory;
    return factory;
}

// Truncates toward zero, so 123.9 becomes 123 and -0.5 becomes 0; it does not round.
std::int32_t Pixels(double value) {
    return static_cast<std::int32_t>(value);
}

class HighlightEvents final : public IFeatureEvents {
  public:
    void OnAppearanceLoaded(CWindowItem& item) override {
        // Only items that carry a HighlightState take the new options; Find gives null for the
        // others.
        if (HighlightState* state = item.Find<HighlightState>()) {
            state->ApplyOptions(item.Options());
        }
    }
};

}  // namespace

void SetHighlightWindows(HighlightOverlayFactory factory) {
    Factory() = std::move(factory);
}

HighlightState::HighlightState(CWindowItem& item) : item_(item) {}

void HighlightState::CreateOverlay() {
    // A second call keeps the first overlay. A factory that returns null leaves overlay_ empty, so
    // a later call asks again.
    if (!overlay_ && Factory()) {
        overlay_ = Factory()(item_.MainWindow());
        if (overlay_) {
            ApplyOptions(item_.Options());
        }
    }
}

std::optional<bool> HighlightState::OverlayVisible() {
    if (!overlay_) {
        return std::nullopt;
    }
    return overlay_->Visible();
}

void HighlightState::ShowOverlay(bool shown) {
    if (!overlay_ || overlay_->Visible() == shown) {
        return;
    }
    if (shown) {
        // Where the selection is now, before it is seen.
        overlay_->Show();
        // Show must come first: MoveOverlay returns early while the overlay is not visible.
        MoveOverlay(item_.HighlightCell());
    } else {
        overlay_->Hide();
    }
}

void HighlightState::MoveOverlay(const DispatchRef& cell) {
    // A hidden highlight is placed when it is shown again.
    if (!overlay_ || !cell || !overlay_->Visible() || item_.Owner() == nullptr) {
        return;
    }
    WorksheetAccess& access = WorksheetAccess::Instance();
    const ScreenRect selection = access.CellScreenRect(cell);
    const DispatchRef window =
        item_.Owner()->Application().Get(xl::application::kActiveWindow).Object();
    const ScreenRect grid = window ? access.GridScreenRect(window, false) : ScreenRect{};
    // The grid and the selection are applied independently; a rectangle that is not ok leaves that
    // part of the overlay as it was.
    if (grid.ok) {
        overlay_->Move(Pixels(grid.x), Pixels(grid.y), Pixels(grid.width), Pixels(grid.height));
    }
    if (selection.ok) {
        overlay_->SetRect(Pixels(selection.x), Pixels(selection.y), Pixels(selection.width),
                          Pixels(selection.height));
    }
}

void HighlightState::ApplyOptions(const WindowOptions& options) {
    if (!overlay_) {
        return;
    }
    overlay_->SetStyle(options.up, options.down, options.left, options.right, options.reversed);
    overlay_->SetColour(options.color);
    overlay_->SetOpacity(options.opacity);
}

void RegisterHighlight(FeatureSet& features, IFeatureHost& /*host*/) {
    features.AddWindowState(
        [](CWindowItem& item) { return std::make_unique<HighlightState>(item); });
    features.AddEvents(std::make_unique<HighlightEvents>());
}

}  // namespace gridmate
