// What Gridmate does with the messages, events and timer ticks of Excel's thread: following
// scrolls and moves with the deferred UI update, keeping the current window, the selection
// road and the sheet-activated step. The hook procedures and the timer procedure of the Windows
// layer stay thin: they check the hook code and the connection, copy the message into a
// HookMessage and call the matching member here.
//
//   get-message hook (PM_REMOVE only):  taken = tracker.OnGetMessage(msg);
//                                       copy msg back into the MSG; if (taken) return 0;
//                                       CallNextHookEx(...)
//   call-window-procedure hook:         tracker.OnCallWndProc(msg); CallNextHookEx(...)
//   keyboard hook:                      if (tracker.OnKeyboard(code, wParam, lParam)) return 1;
//   WinEvent hook:                      tracker.OnWinEvent(event, hwnd)
//   UI timer procedure:                 tracker.OnUiTimer(), bound by the tracker itself
//
// The add-in's connection (CAddinConnection) forwards the selection-changed and sheet-activated
// steps of its event sink here. Features hear of them through the listeners they registered. The
// tracker binds its OnUiTimer to the CUIUpdate's timer for its lifetime (one tracker per timer),
// so the timer works without any hook; the IUiTimer behind the CUIUpdate must outlive it.
#pragma once

#include <optional>
#include <utility>

#include <functional>
#include "gridmate/core/automation/dispatch_object.h"

#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/core/tracking/ui_update.h"
#include "gridmate/core/tracking/window_registry.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate {

// The screen pixel of a range's top-left corner, when it is on screen.
using CellLocator = std::function<std::optional<ScreenPoint>(const DispatchRef&)>;

class CWindowTracker {
  public:
    CWindowTracker(WindowRegistry& registry, CUIUpdate& uiUpdate, ToolDialogRegistry& dialogs,
                   IWindowSystem& windows, const FeatureSet& features)
        : registry_(registry),
          uiUpdate_(uiUpdate),
          dialogs_(dialogs),
          windows_(windows),
          features_(features) {
        uiUpdate_.SetHandler([this] { OnUiTimer(); });
    }
    ~CWindowTracker() { uiUpdate_.SetHandler({}); }
    CWindowTracker(const CWindowTracker&) = delete;
    CWindowTracker& operator=(const CWindowTracker&) = delete;

    // Where step 5 of a selection change finds the cell on screen; none: the focus stays.
    void SetCellLocator(CellLocator locator) { cellLocator_ = std::move(locator); }

    // Get-message hook, for a message being removed from the queue. A message the add-in takes
    // becomes WM_NULL (window and parameters zeroed), which the hook writes back so that Excel
    // never sees it; true when a shortcut took it and the next hook must not see it either.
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
    // After a workbook opens: drop the remembered places of the window in front.
    void ResetWindowState();
    // When a workbook closes: drop the remembered places of one of its main windows, if known.
    void ResetWindowState(WindowHandle mainWindow);

    WindowHandle LastFocusedMainWindow() const { return lastFocusedMain_; }

  private:
    void Reset(CWindowItem& item);
    bool Connected() const { return registry_.Owner() != nullptr; }
    bool HasClass(WindowHandle window, std::u16string_view name) const {
        return window != 0 && windows_.ClassName(window) == name;
    }

    WindowRegistry& registry_;
    CUIUpdate& uiUpdate_;
    ToolDialogRegistry& dialogs_;
    IWindowSystem& windows_;
    const FeatureSet& features_;
    CellLocator cellLocator_;
    WindowHandle lastFocusedMain_ = 0;
    std::optional<ScrollInfo> lastScrollInfo_;
};

}  // namespace gridmate
