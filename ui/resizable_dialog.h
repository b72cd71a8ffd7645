// The resizable-dialog kit: controls anchored to the sides of their dialog, a size grip, the
// template's size as the smallest size, and the window's placement kept in the settings store
// under a name of the dialog's own (its class name).
//
// An anchor is a point of the dialog's growth in percent: {0, 0} is the top-left corner (the
// control stays put), {100, 100} the bottom-right one (it moves with the corner). A control has one
// anchor for its top-left corner and one for its bottom-right corner, so {0,0}-{100,0} stretches
// it with the width, {100,100}-{100,100} keeps it in the bottom-right corner.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"

namespace gridmate::ui {

struct Anchor {
    int x = 0;  // percent of the width gained
    int y = 0;  // percent of the height gained
};
inline constexpr Anchor kTopLeft{0, 0};
inline constexpr Anchor kTopCenter{50, 0};
inline constexpr Anchor kTopRight{100, 0};
inline constexpr Anchor kMiddleLeft{0, 50};
inline constexpr Anchor kMiddleRight{100, 50};
inline constexpr Anchor kBottomLeft{0, 100};
inline constexpr Anchor kBottomCenter{50, 100};
inline constexpr Anchor kBottomRight{100, 100};

// Places the children of a window by their anchors as its client area changes size.
class CResizableLayout {
  public:
    // The window's present client size becomes the size every control's rectangle refers to.
    void Attach(HWND window);
    // Anchors a child (its present rectangle) to the window.
    void AddAnchor(HWND control, Anchor topLeft, Anchor bottomRight);
    // Places every anchored control for the window's present client size.
    void Arrange() const;
    // Scales what was recorded after the window changed DPI.
    void Rescale(UINT oldDpi, UINT newDpi);

  private:
    struct Item {
        HWND control;
        Anchor topLeft;
        Anchor bottomRight;
        RECT base;  // in the window's client coordinates at the base size
    };

    HWND window_ = nullptr;
    SIZE base_{};
    std::vector<Item> items_;
};

// Parses a stored placement, "left,top,right,bottom" in screen pixels; none for anything else
// (a text of another shape, an empty or reversed rectangle).
std::optional<RECT> ParsePlacement(std::wstring_view text);
std::wstring FormatPlacement(const RECT& rect);

// A window rectangle moved back onto the screen when it lies on no monitor: onto the work area of
// the monitor nearest to it, made no larger than that area. A rectangle on a monitor comes back as
// it is.
RECT PullOnScreen(const RECT& rect);

// A dialog whose template has a sizing border (WS_THICKFRAME) gets the size grip and a minimum
// size; every dialog of this kind arranges its anchored controls.
class CResizableDialog : public CDialog {
  public:
    using CDialog::CDialog;

    // Keeps the window's placement under name (the value "Placement" of the settings section
    // name): restores the one saved, pulled back on screen when it lies on no monitor, and saves
    // it when the window is destroyed. Called at the end of OnInitDialog, after the anchors.
    void EnableSaveRestore(std::wstring name);
    // The settings key of the placement; empty when none is kept.
    std::u16string PlacementKey() const;
    // The size grip in the bottom-right corner; null when the dialog has no sizing border.
    HWND SizeGrip() const { return grip_; }

  protected:
    bool OnInitDialog() override;
    void OnSize(UINT type, int width, int height) override;
    void OnGetMinMaxInfo(MINMAXINFO& info) override;
    void OnDpiChanged(UINT dpi, const RECT& suggested) override;
    void OnDestroy() override;

    void AddAnchor(int controlId, Anchor topLeft, Anchor bottomRight);
    void AddAnchor(int controlId, Anchor both) { AddAnchor(controlId, both, both); }

  private:
    void CreateSizeGrip();
    void RestorePlacement();
    void SavePlacement() const;

    CResizableLayout layout_;
    std::wstring placementName_;
    SIZE minimum_{};  // the window's size at creation
    UINT dpi_ = 96;
    HWND grip_ = nullptr;
};

}  // namespace gridmate::ui
