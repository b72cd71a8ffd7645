// The per-window objects that window tracking itself drives, in the order its algorithms give
// (creating a window's state, applying settings, the ribbon's check boxes, the UI update): the
// highlight, the Data Pane and the completer. The features that own them register a window state
// implementing the role; a window without one simply has none of that object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gridmate/core/automation/dispatch_ref.h"
#include "gridmate/core/tracking/feature.h"

namespace gridmate {

struct WindowOptions;

// The translucent bands around the selected cell.
class IHighlightState : public virtual IWindowState {
  public:
    // Creates the overlay window when it is missing.
    virtual void CreateOverlay() = 0;
    // Empty while there is no overlay window.
    virtual std::optional<bool> OverlayVisible() = 0;
    virtual void ShowOverlay(bool shown) = 0;
    // Moves the bands to the cell (an empty handle: the cell remembered last).
    virtual void MoveOverlay(const DispatchRef& cell) = 0;
};

// The Data Pane of the window and the registration of the module that shows it.
class IDataPaneState : public virtual IWindowState {
  public:
    virtual bool PaneExists() = 0;
    // True when the pane was made.
    virtual bool CreatePane() = 0;
    virtual void SetPaneVisible(bool shown) = 0;
    virtual void ClearPaneItems() = 0;
    // The selection moved to row and column (1-based) of target on sheet.
    virtual void RefreshPane(const DispatchRef& sheet, const DispatchRef& target, std::int32_t row,
                             std::int32_t column) = 0;
    // Runs the system's registration of the pane's module.
    virtual void RegisterPaneModule() = 0;
};

// The completer: an index of the texts of the window's workbook.
class ICompleterState : public virtual IWindowState {
  public:
    // On creates it and feeds it the active workbook; off destroys nothing.
    virtual void SwitchCompleter(bool on) = 0;
    virtual bool CompleterExists() = 0;
    virtual bool ConsumesKey(std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual void FeedCompleter(const DispatchRef& workbook) = 0;
    virtual void CompleterSheetChanged(const DispatchRef& sheet) = 0;
    virtual void CompleterWorkbookSaved(const std::u16string& fullName) = 0;
};

}  // namespace gridmate
