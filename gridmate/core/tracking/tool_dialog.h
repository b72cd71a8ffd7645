// The open modeless tool windows, as window tracking sees them. The dialog base class registers
// each window when it is created and removes it when it is destroyed.
#pragma once

#include <string>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/tracking/window_system.h"

namespace gridmate {

class IToolDialog {
  public:
    virtual ~IToolDialog() = default;

    // Called 10 ms after the last of a burst of scrolls, moves and selection changes.
    virtual void Refresh() {}
    // Moves the window off the newly selected cell.
    virtual void KeepOffCell(const DispatchRef& /*target*/) {}
    virtual void SelectionNotification(const std::u16string& /*sheetName*/,
                                       const std::u16string& /*address*/) {}
    // Keyboard navigation inside the dialog (IsDialogMessage); true when it took the message.
    virtual bool IsDialogMessage(const HookMessage&) { return false; }
};

// The open tool windows in the order they were opened. Callbacks run over a copy of the list,
// so a window may close itself (or open another) from inside one.
class ToolDialogRegistry {
  public:
    void Add(IToolDialog* dialog);
    void Remove(IToolDialog* dialog);
    bool Contains(const IToolDialog* dialog) const;
    std::size_t Size() const { return dialogs_.size(); }

    void RefreshAll();
    void BroadcastSelection(const DispatchRef& target, const std::u16string& sheetName,
                            const std::u16string& address);
    // The first window that takes the message; null when none does.
    IToolDialog* TakeDialogMessage(const HookMessage& message);

  private:
    // Runs f on every window still registered when its turn comes.
    template <typename F>
    void ForEach(F&& f);

    std::vector<IToolDialog*> dialogs_;
};

// The module's registry of open tool windows.
ToolDialogRegistry& OpenToolDialogs();

}  // namespace gridmate
