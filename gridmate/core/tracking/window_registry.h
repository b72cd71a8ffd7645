// The state of every Excel main window, created when the window is first used, and the lookup
// of the window the user works in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "gridmate/core/tracking/addin_host.h"
#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/window_item.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate {

class WindowRegistry {
  public:
    static constexpr std::int32_t kInitialBookmarkOpacity = 30;
    // How far up from the window under the cursor a main window is looked for.
    static constexpr int kCursorSearchDepth = 10;

    WindowRegistry(IWindowSystem& windows, const FeatureSet& features)
        : windows_(windows), features_(features) {}
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Set at connection, null at disconnection; either way every item is destroyed.
    void SetOwner(IAddinHost* owner);
    IAddinHost* Owner() const { return owner_; }

    // The item of the main window in front. A missing item is created when create is true or
    // the task-pane factory is there, and only for a main window of Excel's own process.
    std::shared_ptr<CWindowItem> CurrentItem(bool create);

    // The item of a main window, when it has one; never creates.
    std::shared_ptr<CWindowItem> Find(WindowHandle mainWindow) const;
    // The main window is gone: its item is dropped (its states die with the last holder).
    void Forget(WindowHandle mainWindow);

    // Reloads the toolbar options of the current window, then the look of every window.
    void ApplySettings();

    // The toggles of the ribbon's check boxes, on the current window (stored settings are the
    // caller's business).
    void ToggleHighlight(bool shown);
    void ToggleDataPane(bool shown);
    void ToggleProjectPane(bool shown);
    void ToggleCompleter(bool on);
    // The four check boxes as ribbon commands: each stores its setting, then toggles.
    void AddOptionCommands(FeatureSet& features);

    WindowHandle CurrentHandle() const { return currentHandle_; }
    void SetCurrentHandle(WindowHandle window) { currentHandle_ = window; }
    std::size_t Size() const { return items_.size(); }

  private:
    WindowHandle FindMainWindow(WindowHandle window) const;
    WindowHandle MainWindowOf(WindowHandle window) const;
    bool IsMainWindow(WindowHandle window) const;
    std::shared_ptr<CWindowItem> CreateItem(WindowHandle mainWindow);
    void InitialApply(CWindowItem& item);
    void ApplyToolbar(CWindowItem& item);
    void Clear();

    IWindowSystem& windows_;
    const FeatureSet& features_;
    IAddinHost* owner_ = nullptr;
    std::map<WindowHandle, std::shared_ptr<CWindowItem>> items_;
    std::shared_ptr<CWindowItem> currentItem_;
    WindowHandle currentHandle_ = 0;
    // The main window of the last successful lookup: while it stays in front, a lookup costs
    // one call.
    WindowHandle rememberedMain_ = 0;
    std::recursive_mutex createLock_;  // re-entrant, as a critical section is
};

}  // namespace gridmate
