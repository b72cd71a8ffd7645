// The state Gridmate keeps for one Excel main window: its options, the cell the highlight
// follows, and the state each feature registered for it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/window_options.h"
#include "gridmate/core/tracking/window_system.h"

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

    // The cell the highlight follows; set on each selection change, dropped on reset.
    const DispatchRef& HighlightCell() const { return highlightCell_; }
    void SetHighlightCell(DispatchRef cell) { highlightCell_ = std::move(cell); }

    // This system never creates a project pane.
    bool HasProjectPane() const { return false; }

    // A feature's state for this window; destroyed with the item, in reverse order of adding.
    void AddState(std::unique_ptr<IWindowState> state) { states_.push_back(std::move(state)); }
    // The first state of kind T; null when no feature gave the window one.
    template <typename T>
    T* Find() const {
        for (const auto& state : states_) {
            if (auto* found = dynamic_cast<T*>(state.get())) {
                return found;
            }
        }
        return nullptr;
    }

    ~CWindowItem() {
        while (!states_.empty()) {
            states_.pop_back();
        }
    }

  private:
    WindowHandle mainWindow_;
    IAddinHost* owner_ = nullptr;
    WindowOptions options_;
    DispatchRef highlightCell_;
    std::vector<std::unique_ptr<IWindowState>> states_;
};

}  // namespace gridmate
