// CConfigPage: a page of a settings window, a child dialog that a window with a list of pages
// places and shows. The window tells every page it created to store what it shows with
// kStorePageMessage: wParam kStoreOnOk when it closes with OK, kStoreOnApply for Apply. A page
// that is never told stores nothing, so Cancel changes nothing.
#pragma once

#include <windows.h>

#include <optional>

#include "ui/resizable_dialog.h"

namespace gridmate::ui {

inline constexpr UINT kStorePageMessage = WM_USER + 5;
inline constexpr WPARAM kStoreOnOk = 1;
inline constexpr WPARAM kStoreOnApply = 1000;

class CConfigPage : public CResizableDialog {
  public:
    using CResizableDialog::CResizableDialog;

  protected:
    // Writes what the page shows to the settings.
    virtual void Store() = 0;

    // kStorePageMessage with OK or Apply runs Store; any other wParam is ignored. Answers 0.
    std::optional<INT_PTR> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kStorePageMessage) {
            if (wParam == kStoreOnOk || wParam == kStoreOnApply) {
                Store();
            }
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return CResizableDialog::OnMessage(message, wParam, lParam);
    }
};

}  // namespace gridmate::ui
