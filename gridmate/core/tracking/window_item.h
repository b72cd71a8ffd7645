// The state Gridmate keeps for one Excel main window.
#pragma once

#include <cstdint>
#include <utility>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/tracking/window_options.h"
#include "gridmate/core/tracking/window_system.h"
#include "gridmate/navigation/navigation_history.h"

namespace gridmate {

class IAddinHost;

class CWindowItem {
  public:
    explicit CWindowItem(WindowHandle mainWindow) : mainWindow_(mainWindow) {}
    CWindowItem(const CWindowItem&) = delete;
    CWindowItem& operator=(const CWindowItem&) = delete;

    WindowHandle MainWindow() const { return mainWindow_; }
    IAddinHost* Owner() const { return owner_; }
    void SetOwner(IAddinHost* owner) { owner_ = owner; }

    WindowOptions& Options() { return options_; }
    const WindowOptions& Options() const { return options_; }
    NavigationHistory& History() { return history_; }
    const NavigationHistory& History() const { return history_; }

    // The cell the highlight follows; set on each selection change, dropped on reset.
    const DispatchRef& HighlightCell() const { return highlightCell_; }
    void SetHighlightCell(DispatchRef cell) { highlightCell_ = std::move(cell); }

    // This system never creates a project pane.
    bool HasProjectPane() const { return false; }

  private:
    WindowHandle mainWindow_;
    IAddinHost* owner_ = nullptr;
    WindowOptions options_;
    NavigationHistory history_;
    DispatchRef highlightCell_;
};

}  // namespace gridmate
