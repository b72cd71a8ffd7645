// CDialogBase: the base of the add-in's modeless tool windows. While its window exists a dialog is
// in the module's registry of open tool windows (OpenToolDialogs), through which it hears of
// Excel's selection changes (it first moves off the selected cell, then gets
// SelectionNotification), of the deferred UI refresh (Refresh) and of the keyboard messages of
// Excel's thread, which the get-message hook hands it before Excel sees them (IsDialogMessage:
// Tab, Shift+Tab, Enter, Esc and mnemonics).
//
// At creation it sets the window's icons (resource 352), makes a tooltip control with no initial
// delay and brings the window to the top. OK and Cancel destroy the window; a dialog opened with
// OpenSelfDeleting deletes itself after its window is gone.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "gridmate/core/tracking/tool_dialog.h"
#include "ui/gdi.h"
#include "ui/resizable_dialog.h"
#include "ui/window.h"

namespace gridmate::ui {

// The icon of every tool window.
inline constexpr int kToolWindowIcon = 352;

class CDialogBase : public CResizableDialog, public IToolDialog {
  public:
    using CResizableDialog::CResizableDialog;
    ~CDialogBase() override;

    // Makes the window from the template when it has none and shows it normally. The caller keeps
    // the object, which must outlive the window (it closes the window when it goes).
    bool OpenModeless(HWND owner = nullptr);
    // The same for a dialog that belongs to its window from now on and deletes itself when the
    // window is destroyed. Returns the dialog while it is open; null when no window could be made
    // (the dialog is then deleted).
    template <typename Dialog>
    static Dialog* OpenSelfDeleting(std::unique_ptr<Dialog> dialog, HWND owner = nullptr) {
        Dialog* raw = dialog.get();
        if (raw == nullptr || !raw->OpenModeless(owner)) {
            return nullptr;
        }
        static_cast<CDialogBase*>(raw)->autoDelete_ = true;
        dialog.release();  // the window owns it now
        return raw;
    }
    bool AutoDelete() const { return autoDelete_; }

    // IToolDialog. Refresh and SelectionNotification do nothing here. While a menu of the thread
    // is open no message is taken: the menu reads the keys itself (arrows, Enter, Esc).
    void KeepOffCell(const DispatchRef& target) override;
    bool IsDialogMessage(const HookMessage& message) override;

    // True while a menu of the calling thread is open (a popup menu or the window menu).
    static bool MenuIsOpen();

    CToolTip ToolTip() const { return tooltip_; }
    // Shows text when the mouse rests on the control.
    bool AddToolTip(int controlId, std::wstring_view text) const;

  protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnFinalMessage() override;

  private:
    void SetIcons();

    CToolTip tooltip_;
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
    bool autoDelete_ = false;
};

}  // namespace gridmate::ui
