/*
 * Turns hook callbacks and Excel events into work on the current window's item. Messages go first
 * to feature listeners and dialogs, which may swallow them by turning them into a null message,
 * and then to Track. Track restarts the UI update timer on focus changes, moves and scrolling, and
 * forgets destroyed main windows. When the timer fires, OnUiTimer shows and places the highlight
 * and lets listeners refresh. Selection and sheet events move the highlight, inform dialogs and
 * listeners, and send the keyboard back to the grid. Every hook and event entry point checks
 * Connected first, and only focus handling may create an item.
 */
#include "gridmate/core/tracking/window_tracker.h"

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/tracking/window_roles.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

bool IsKeyboardMessage(std::uint32_t message) {
    return message >= wm::kKeyFirst && message <= wm::kKeyLast;
}

// Only the four key-down and key-up messages, a subset of the keyboard range that
// IsKeyboardMessage covers.
bool IsShortcutMessage(std::uint32_t message) {
    return message == wm::kKeyDown || message == wm::kKeyUp || message == wm::kSysKeyDown ||
           message == wm::kSysKeyUp;
}

// Every field is cleared, including the copied scroll info, so the steps that follow and the hook
// both see an empty null message.
void MakeNull(HookMessage& message) {
    message.window = 0;
    message.message = wm::kNull;
    message.wParam = 0;
    message.lParam = 0;
    message.scrollInfo.reset();
}

}  // namespace

bool CWindowTracker::OnGetMessage(HookMessage& message) {
    if (!Connected()) {
        return false;
    }
    // Nothing may escape into the system's hook chain; a step that throws ends the processing.
    try {
        if (message.message == wm::kMouseMove) {
            // Tooltips; the answer does not matter.
            features_.ForEachListener([&](IFeatureEvents& f) { f.PreTranslateMessage(message); });
        } else if (IsKeyboardMessage(message.message)) {
            // A key taken by a listener or by a dialog becomes a null message. Track still runs
            // afterwards and sees the null message.
            const bool taken = features_.AnyListener(
                [&](IFeatureEvents& f) { return f.PreTranslateMessage(message); });
            if (taken || dialogs_.TakeDialogMessage(message)) {
                MakeNull(message);
            }
        }
        Track(message);
        // The only path that returns true is a shortcut taken by a listener. A key already nulled
        // above is no longer a shortcut message, so it is never offered here.
        if (IsShortcutMessage(message.message) && features_.AnyListener([&](IFeatureEvents& f) {
                return f.OnShortcutMessage(message);
            })) {
            MakeNull(message);
            return true;
        }
    } catch (...) {
    }
    return false;
}

bool CWindowTracker::OnKeyboard(int code, std::uintptr_t wParam, std::intptr_t lParam) {
    // Negative codes and peek-only calls pass untouched. The completer sees a key only when the
    // current item has one, its option is on and it exists.
    if (!Connected() || code < 0 || code == kHookCodeNoRemove) {
        return false;
    }
    const auto item = registry_.CurrentItem(false);
    ICompleterState* completer = item ? item->Find<ICompleterState>() : nullptr;
    if (!completer || !item->Options().showCompleter || !completer->CompleterExists()) {
        return false;
    }
    return completer->ConsumesKey(wParam, lParam);
}

void CWindowTracker::OnWinEvent(std::uint32_t event, WindowHandle window) {
    if (!Connected() || event != win_event::kObjectFocus) {
        return;
    }
    if (HasClass(window, window_class::kGrid)) {
        registry_.Owner()->RenameCheck();
    }
}

void CWindowTracker::Track(const HookMessage& message) {
    if (!Connected()) {
        return;
    }
    switch (message.message) {
        case wm::kSetFocus:
            // Once any main window has taken focus, every later focus event creates the current
            // item when missing, provided the host has an Application.
            if (HasClass(message.window, window_class::kMain)) {
                lastFocusedMain_ = message.window;
            }
            if (lastFocusedMain_ != 0 && registry_.Owner()->Application()) {
                registry_.CurrentItem(true);
            }
            // The focus moving between the ribbon and the grid shows or hides the highlight at
            // the next update: let it come.
            if (HasClass(message.window, window_class::kRibbon) ||
                HasClass(message.window, window_class::kGrid)) {
                uiUpdate_.Restart();
            }
            break;
        case wm::kDestroy:
            // A main window going away takes its state along; a new window that gets the same
            // handle starts afresh.
            if (HasClass(message.window, window_class::kMain)) {
                registry_.Forget(message.window);
            }
            break;
        case wm::kWindowPosChanging:
        case wm::kWindowPosChanged:
            if (HasClass(message.window, window_class::kGrid) ||
                HasClass(message.window, window_class::kMain)) {
                uiUpdate_.Restart();
            }
            break;
        // A repeated scroll state is dropped here. A new state, or a message without copied info,
        // falls through to the scroll cases. The stored state is updated whatever the window's
        // class.
        case wm::kSbmSetScrollInfo:
            if (message.scrollInfo) {
                // Scroll bars repeat the same state many times while the user scrolls.
                const bool same = lastScrollInfo_ == message.scrollInfo;
                lastScrollInfo_ = message.scrollInfo;
                if (same) {
                    break;
                }
            }
            [[fallthrough]];
        case wm::kSbmSetPos:
        case wm::kSbmSetRange:
        case wm::kSbmSetRangeRedraw:
        case wm::kHScroll:
        case wm::kVScroll:
            if (HasClass(message.window, window_class::kGrid) ||
                HasClass(message.window, window_class::kScrollBar)) {
                uiUpdate_.Restart();
            }
            break;
        default:
            break;
    }
}

void CWindowTracker::OnUiTimer() {
    // The timer is killed before anything else, connected or not, so each restart yields at most
    // one run.
    uiUpdate_.Kill();
    if (!Connected()) {
        return;
    }
    if (const auto item = registry_.CurrentItem(false)) {
        // The bands would cover the ribbon's and the panes' surfaces while those have the focus.
        const bool ribbonFocused = HasClass(windows_.FocusWindow(), window_class::kRibbon);
        if (IHighlightState* highlight = item->Find<IHighlightState>()) {
            // The highlight is shown only when its option is on and the ribbon lacks focus, and is
            // then moved to the remembered cell.
            highlight->ShowOverlay(!ribbonFocused && item->Options().showHighlight);
            highlight->MoveOverlay(item->HighlightCell());
        }
        features_.ForEachListener([&](IFeatureEvents& f) { f.OnUiRefresh(*item); });
    }
    dialogs_.RefreshAll();
}

void CWindowTracker::SelectionChanged(const DispatchRef& sheet, const DispatchRef& target) {
    if (!Connected()) {
        return;
    }
    const auto item = registry_.CurrentItem(false);
    if (item) {
        item->SetHighlightCell(target);
        if (IHighlightState* highlight = item->Find<IHighlightState>()) {
            highlight->MoveOverlay(target);
        }
    }
    // The timer restarts even when there is no current item.
    uiUpdate_.Restart();

    // The sheet name and address are worked out even without an item, since dialogs are told of
    // every selection.
    const std::u16string sheetName = sheet.GetText(xl::worksheet::kName);
    const std::u16string address = WorksheetAccess::Instance().AddressText(target);
    dialogs_.BroadcastSelection(target, sheetName, address);

    if (item) {
        const SelectionChange change{sheet, target, sheetName, address};
        features_.ForEachListener([&](IFeatureEvents& f) { f.OnSelectionChanged(*item, change); });
    }
    // The keyboard goes back to the grid. Only to a window inside the main window the selection
    // changed in: focusing another program's window, or another Excel window lying over the cell,
    // would bring that window to the front.
    if (const auto corner = item && cellLocator_ ? cellLocator_(target) : std::nullopt) {
        const WindowHandle grid = windows_.WindowFromPoint(*corner);
        if (grid != 0 && windows_.RootAncestor(grid) == item->MainWindow()) {
            windows_.SetFocus(grid);
        }
    }
}

void CWindowTracker::SheetActivated() {
    if (!Connected()) {
        return;
    }
    const auto item = registry_.CurrentItem(false);
    if (item) {
        if (IDataPaneState* pane = item->Find<IDataPaneState>()) {
            pane->ClearPaneItems();
        }
        features_.ForEachListener([&](IFeatureEvents& f) { f.OnSheetActivated(*item); });
    }
    // The current handle follows the foreground window only when that window is a main window.
    const WindowHandle foreground = windows_.ForegroundWindow();
    if (HasClass(foreground, window_class::kMain)) {
        registry_.SetCurrentHandle(foreground);
    }
    // The selection is read even when there is no item, but only a range moves the highlight.
    const DispatchRef selection =
        registry_.Owner()->Application().Get(xl::application::kSelection).Object();
    // A selected picture or shape keeps the highlight where it was.
    if (item && WorksheetAccess::IsRange(selection)) {
        if (IHighlightState* highlight = item->Find<IHighlightState>()) {
            highlight->MoveOverlay(selection);
        }
    }
    uiUpdate_.Restart();
}

// Resets the item of the window in front without creating one. Neither reset checks Connected.
void CWindowTracker::ResetWindowState() {
    if (const auto item = registry_.CurrentItem(false)) {
        Reset(*item);
    }
}

// Resets the item of a given main window, looked up by handle and never created.
void CWindowTracker::ResetWindowState(WindowHandle mainWindow) {
    if (const auto item = registry_.Find(mainWindow)) {
        Reset(*item);
    }
}

// Listeners are told before the remembered highlight cell is emptied.
void CWindowTracker::Reset(CWindowItem& item) {
    features_.ForEachListener([&](IFeatureEvents& f) { f.OnWindowReset(item); });
    item.SetHighlightCell({});
}

}  // namespace gridmate
