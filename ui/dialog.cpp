/*
 * Runs a dialog from a template with this object passed to CreateDialogParamW or DialogBoxParamW.
 * DialogProc stores the object in DWLP_USER at WM_INITDIALOG and reads it back for every later
 * message. Dispatch cracks the known messages into the virtual handlers and hands the rest to
 * OnMessage. At WM_NCDESTROY the link is cleared and OnFinalMessage runs. The destructor clears
 * the link itself before it destroys a window that is still alive.
 */
#include "ui/dialog.h"

#include "gridmate/core/automation/win/this_module.h"
#include "ui/activation_context.h"

namespace gridmate::ui {

CDialog::CDialog(int templateId, HMODULE module)
    : templateId_(templateId), module_(module != nullptr ? module : win::ThisModule()) {}

CDialog::~CDialog() {
    // A window that outlives its object would call into freed memory: take it down first.
    if (hwnd_ != nullptr && IsWindow(hwnd_)) {
        // Cleared first, so the destroy messages find no object and never reach handlers of a
        // class that is already torn down.
        SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        DestroyWindow(hwnd_);
    }
}

bool CDialog::Create(HWND parent) {
    // A second Create or DoModal fails while a window exists. hwnd_ becomes null again after
    // WM_NCDESTROY, so the dialog can be reopened.
    if (hwnd_ != nullptr) {
        return false;
    }
    EnsureCommonControls();
    // The activation stays active through creation, so the template's controls are made under the
    // module's activation context.
    const ScopedActivation activation;
    modal_ = false;
    return CreateDialogParamW(module_, MAKEINTRESOURCEW(templateId_), parent, &DialogProc,
                              reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CDialog::DoModal(HWND parent) {
    if (hwnd_ != nullptr) {
        return -1;
    }
    EnsureCommonControls();
    const ScopedActivation activation;
    modal_ = true;
    // Returns after EndDialog with its value, or -1 when the dialog could not be made.
    return DialogBoxParamW(module_, MAKEINTRESOURCEW(templateId_), parent, &DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void CDialog::OnCommand(int id, int /*code*/, HWND /*control*/) {
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::OnOK() {
    if (modal_) {
        EndDialog(hwnd_, IDOK);
    } else {
        DestroyWindow(hwnd_);
    }
}

void CDialog::OnCancel() {
    if (modal_) {
        EndDialog(hwnd_, IDCANCEL);
    } else {
        DestroyWindow(hwnd_);
    }
}

void CDialog::OnDpiChanged(UINT /*dpi*/, const RECT& suggested) {
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (message) {
        case WM_INITDIALOG: {
            const RECT client = ClientRect();
            // The client size is recorded before OnInitDialog can resize the window.
            templateClient_ = SIZE{client.right - client.left, client.bottom - client.top};
            return OnInitDialog() ? TRUE : FALSE;
        }
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header == nullptr) {
                break;
            }
            // A dialog procedure returns a WM_NOTIFY answer through DWLP_MSGRESULT; TRUE says the
            // message was handled.
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT,
                              OnNotify(static_cast<int>(header->idFrom), *header));
            return TRUE;
        }
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return FALSE;  // the system's handling goes on
        case WM_GETMINMAXINFO:
            if (lParam != 0) {
                OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
            }
            // TRUE even without a MINMAXINFO, so the message never falls through to OnMessage.
            return TRUE;
        case WM_DPICHANGED:
            if (lParam != 0) {
                OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            }
            return TRUE;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            return FALSE;
        default:
            break;
    }
    if (const std::optional<INT_PTR> result = OnMessage(message, wParam, lParam)) {
        return *result;
    }
    handled = false;
    return FALSE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->hwnd_ = window;
    } else {
        self = reinterpret_cast<CDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (self == nullptr) {
        return FALSE;  // before WM_INITDIALOG, or after the object let go of the window
    }

    INT_PTR result = FALSE;
    {
        const ScopedActivation activation;
        bool handled = false;
        // Nothing may escape into the system's code that called us.
        try {
            result = self->Dispatch(message, wParam, lParam, handled);
        } catch (...) {
            // An exception counts as an unhandled message.
            result = FALSE;
        }
    }
    // This runs after Dispatch, so the WM_NCDESTROY message itself still reaches OnMessage.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        self->OnFinalMessage();  // may delete the object
        // self is not touched after OnFinalMessage.
        return FALSE;
    }
    return result;
}

}  // namespace gridmate::ui
