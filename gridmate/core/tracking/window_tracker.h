// What Gridmate does with the messages, events and timer ticks of Excel's thread: following
// scrolls and moves with the deferred UI update, keeping the current window, the selection
// road and the sheet-activated step. The hook procedures and the timer procedure of the Windows
// layer stay thin: they check the hook code and the connection, copy the message into a
// HookMessage and call the matching member here.
//
//   get-message hook (PM_REMOVE only):  if (tracker.OnGetMessage(msg)) return 0;
//                                       copy msg back into the MSG; CallNextHookEx(...)
//   call-window-procedure hook:         tracker.OnCallWndProc(msg); CallNextHookEx(...)
//   keyboard hook:                      if (tracker.OnKeyboard(code, wParam, lParam)) return 1;
//   WinEvent hook:                      tracker.OnWinEvent(event, hwnd)
//   UI timer procedure:                 tracker.OnUiTimer()
//
// CConnect forwards the selection-changed and sheet-activated steps of its event sink here and
// hands the ribbon controller in as the navigation controls (SetNavigationControls), so that a
// recorded place redraws Previous, Next and History. The IUiTimer behind the CUIUpdate must
// outlive it.
#pragma once

#include <optional>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/tracking/addin_features.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/core/tracking/ui_update.h"
#include "gridmate/core/tracking/window_registry.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate {

// The ribbon controls that show the navigation history (the ribbon controller implements it).
class INavigationControls {
  public:
    virtual ~INavigationControls() = default;
    virtual void InvalidateNavigationControls() = 0;
};

class CWindowTracker {
  public:
    CWindowTracker(WindowRegistry& registry, CUIUpdate& uiUpdate, ToolDialogRegistry& dialogs,
                   IWindowSystem& windows, IAddinFeatures& features)
        : registry_(registry),
          uiUpdate_(uiUpdate),
          dialogs_(dialogs),
          windows_(windows),
          features_(features) {}
    CWindowTracker(const CWindowTracker&) = delete;
    CWindowTracker& operator=(const CWindowTracker&) = delete;

    void SetNavigationControls(INavigationControls* controls) { navigation_ = controls; }

    // Get-message hook, for a message being removed from the queue. May turn the message into
    // WM_NULL; true when the message was consumed and the next hook must not see it.
    bool OnGetMessage(HookMessage& message);
    // Call-window-procedure hook: every sent message.
    void OnCallWndProc(const HookMessage& message) { Track(message); }
    // Keyboard hook; true when the key is consumed (the hook returns 1).
    bool OnKeyboard(int code, std::uintptr_t wParam, std::intptr_t lParam);
    // WinEvent hook (all processes, out of context).
    void OnWinEvent(std::uint32_t event, WindowHandle window);
    // The UI timer fired.
    void OnUiTimer();

    // Decides what a message means for the overlays; always lets it through.
    void Track(const HookMessage& message);

    // The selection changed to target on sheet (steps of the SheetSelectionChange road).
    void SelectionChanged(const DispatchRef& sheet, const DispatchRef& target);
    void SheetActivated();
    // Before a workbook closes and after one opens: drop the window's remembered places.
    void ResetWindowState();

    WindowHandle LastFocusedMainWindow() const { return lastFocusedMain_; }

  private:
    bool Connected() const { return registry_.Owner() != nullptr; }
    bool HasClass(WindowHandle window, std::u16string_view name) const {
        return window != 0 && windows_.ClassName(window) == name;
    }

    WindowRegistry& registry_;
    CUIUpdate& uiUpdate_;
    ToolDialogRegistry& dialogs_;
    IWindowSystem& windows_;
    IAddinFeatures& features_;
    INavigationControls* navigation_ = nullptr;
    WindowHandle lastFocusedMain_ = 0;
    std::optional<ScrollInfo> lastScrollInfo_;
};

}  // namespace gridmate
