/*
 * Keeps the open tool windows in the order they were opened, with no null entries or duplicates.
 * Each walk copies the list first and checks membership again before each call, so a callback may
 * close windows or open new ones. Refresh and selection broadcasts run through ForEach, while
 * message dispatch stops at the first window that takes the message.
 */
#include "gridmate/core/tracking/tool_dialog.h"

#include <algorithm>

namespace gridmate {

void ToolDialogRegistry::Add(IToolDialog* dialog) {
    if (dialog != nullptr && !Contains(dialog)) {
        dialogs_.push_back(dialog);
    }
}

void ToolDialogRegistry::Remove(IToolDialog* dialog) {
    // Removes every copy of the pointer and does nothing when the pointer is absent.
    std::erase(dialogs_, dialog);
}

bool ToolDialogRegistry::Contains(const IToolDialog* dialog) const {
    return std::find(dialogs_.begin(), dialogs_.end(), dialog) != dialogs_.end();
}

template <typename F>
void ToolDialogRegistry::ForEach(F&& f) {
    // The copy keeps iteration valid if f adds or removes windows, and the Contains check skips
    // windows an earlier call closed.
    const std::vector<IToolDialog*> snapshot = dialogs_;
    for (IToolDialog* dialog : snapshot) {
        if (Contains(dialog)) {
            f(*dialog);
        }
    }
}

void ToolDialogRegistry::RefreshAll() {
    ForEach([](IToolDialog& dialog) { dialog.Refresh(); });
}

void ToolDialogRegistry::BroadcastSelection(const DispatchRef& target,
                                            const std::u16string& sheetName,
                                            const std::u16string& address) {
    ForEach([&](IToolDialog& dialog) {
        dialog.KeepOffCell(target);
        // KeepOffCell may have closed the window.
        if (Contains(&dialog)) {
            dialog.SelectionNotification(sheetName, address);
        }
    });
}

IToolDialog* ToolDialogRegistry::TakeDialogMessage(const HookMessage& message) {
    const std::vector<IToolDialog*> snapshot = dialogs_;
    for (IToolDialog* dialog : snapshot) {
        // Earlier-opened windows get the message first.
        if (Contains(dialog) && dialog->IsDialogMessage(message)) {
            return dialog;
        }
    }
    return nullptr;
}

ToolDialogRegistry& OpenToolDialogs() {
    // Never freed, so it stays usable while other static objects are being destroyed.
    static ToolDialogRegistry* registry = new ToolDialogRegistry();  // never destroyed
    return *registry;
}

}  // namespace gridmate
