// The seams a feature plugs into. A feature registers, at the add-in's composition root, its ribbon
// commands, its per-window state and the events it listens to; window tracking and the ribbon then
// reach it without knowing it. Adding a feature adds its folder and one registration line there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/dispatch_ref.h"
#include "gridmate/core/automation/variant.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate {

class CWindowItem;

// An answer to a get... callback of the ribbon: the status to return and, when there is one, the
// value to write into the out-parameter.
template <typename T>
struct RibbonAnswer {
    HResult status = hr::kFalse;
    std::optional<T> value;
};

// What a feature keeps for one Excel main window: made when the window's item is made, destroyed
// with it. Reached through CWindowItem::Find.
class IWindowState {
  public:
    virtual ~IWindowState() = default;
};

// One ribbon command: what a control id does. Labels and images stay in the ribbon's control table.
// An empty member gives the ribbon's default answer: enabled S_OK true, pressed and content
// S_FALSE.
struct RibbonCommand {
    std::u16string id;
    // The id is a prefix shared by a family of controls (the History menu's items).
    bool prefix = false;
    std::function<void(std::u16string_view id, bool pressed)> action;
    std::function<RibbonAnswer<bool>(std::u16string_view id)> enabled;
    std::function<RibbonAnswer<bool>(std::u16string_view id)> pressed;
    std::function<RibbonAnswer<std::u16string>(std::u16string_view id)> content;
};

// A selection change as the features hear of it, after the tool windows did.
struct SelectionChange {
    DispatchRef sheet;
    DispatchRef target;
    std::u16string sheetName;
    std::u16string address;
};

// What a feature hears of Excel and of the window in front. Listeners are called in the order they
// were registered; every member does nothing by default.
class IFeatureEvents {
  public:
    virtual ~IFeatureEvents() = default;

    // The window's appearance options were (re)loaded from the settings.
    virtual void OnAppearanceLoaded(CWindowItem&) {}
    // The selection changed; the highlight and the tool windows have followed it already.
    virtual void OnSelectionChanged(CWindowItem&, const SelectionChange&) {}
    // Another sheet became active.
    virtual void OnSheetActivated(CWindowItem&) {}
    // Cells of a sheet were edited (SheetChange).
    virtual void OnSheetChanged(CWindowItem&, const DispatchRef& /*sheet*/,
                                const std::u16string& /*sheetName*/,
                                const std::u16string& /*address*/) {}
    // A sheet was renamed on its tab.
    virtual void OnSheetRenamed(CWindowItem&, const std::u16string& /*newName*/,
                                const std::u16string& /*oldName*/) {}
    // A workbook was opened or created in the window.
    virtual void OnWorkbookOpened(CWindowItem&, const DispatchRef& /*workbook*/) {}
    // A workbook was saved under its full name.
    virtual void OnWorkbookSaved(CWindowItem&, const std::u16string& /*fullName*/) {}
    // A workbook opens or closes: what the window remembers of places goes.
    virtual void OnWindowReset(CWindowItem&) {}
    // The deferred UI update: repaint what is drawn over the grid.
    virtual void OnUiRefresh(CWindowItem&) {}

    // Keyboard messages from the get-message hook. PreTranslateMessage also sees mouse moves
    // (tooltips); true takes a keyboard message, which Excel then never sees.
    virtual bool PreTranslateMessage(const HookMessage&) { return false; }
    // Key-down and key-up messages for the additional shortcuts; true takes the message.
    virtual bool OnShortcutMessage(const HookMessage&) { return false; }
};

// What a feature may ask of the add-in while it runs a command or hears an event.
class IFeatureHost {
  public:
    virtual ~IFeatureHost() = default;
    // The state of the Excel main window in front; none when there is none.
    virtual std::shared_ptr<CWindowItem> CurrentItem() = 0;
    // Asks the ribbon to query a control again.
    virtual void InvalidateControl(std::u16string_view id) = 0;
    // Reloads the options of every window from the settings.
    virtual void ApplySettings() = 0;
    // Opens a page of the add-in's own help (a file name inside its help folder) in the user's
    // browser; false when the name is refused or nothing could open it.
    virtual bool OpenHelpPage(std::u16string_view /*page*/) { return false; }
    // The pane-sync flag: off while the Data Pane itself moves the selection, so that the
    // selection change it causes does not fill the pane again.
    virtual void SetPaneSync(bool /*on*/) {}
};

using WindowStateFactory = std::function<std::unique_ptr<IWindowState>(CWindowItem&)>;

// Everything the features registered. Owned by the add-in's composition root; window tracking and
// the ribbon controller read it.
class FeatureSet {
  public:
    FeatureSet() = default;
    FeatureSet(const FeatureSet&) = delete;
    FeatureSet& operator=(const FeatureSet&) = delete;

    void AddCommand(RibbonCommand command);
    void AddWindowState(WindowStateFactory factory);
    // A listener that lives as long as the set.
    void AddEvents(std::unique_ptr<IFeatureEvents> events);
    // A listener owned elsewhere that outlives the set.
    void AddEvents(IFeatureEvents& events);

    // The command of an id: an exact one first, then the first prefix command that matches.
    const RibbonCommand* FindCommand(std::u16string_view id) const;
    // Gives each window state factory its turn on a new item.
    void CreateWindowStates(CWindowItem& item) const;
    // Calls f on every listener in registration order.
    template <typename F>
    void ForEachListener(F&& f) const {
        for (IFeatureEvents* events : listeners_) {
            f(*events);
        }
    }
    // True when a listener's call returns true; the rest are then not asked.
    template <typename F>
    bool AnyListener(F&& f) const {
        for (IFeatureEvents* events : listeners_) {
            if (f(*events)) {
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<RibbonCommand> commands_;
    std::vector<WindowStateFactory> stateFactories_;
    std::vector<IFeatureEvents*> listeners_;
    std::vector<std::unique_ptr<IFeatureEvents>> ownedListeners_;
};

}  // namespace gridmate
