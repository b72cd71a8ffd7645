/*
 * Decides from window messages whether the user has committed a control's value and, if so, calls
 * the subclass's Commit with that control's id. WM_COMMAND notifications are judged by the sending
 * control's window class and notification code, list views by NM_KILLFOCUS, and Enter keys through
 * CommitTarget, which maps the focus window to the control that owns it.
 */
#include "gridmate/text/dialogs/win/validate_input_dialog.h"

#include <commctrl.h>

#include <string_view>

namespace gridmate::text {
namespace {

// The view points into the caller's buffer, so it is valid only while that buffer lives; a failed
// GetClassNameW gives an empty view, which matches no class name.
std::wstring_view ClassOf(HWND window, wchar_t (&buffer)[32]) {
    const int length = GetClassNameW(window, buffer, 32);
    return std::wstring_view(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace

HWND CommitTarget(HWND window, HWND focus) {
    // A focus window that is neither window nor one of its descendants has no target.
    if (focus == nullptr || (focus != window && !IsChild(window, focus))) {
        return nullptr;
    }
    wchar_t name[32] = {};
    const HWND parent = GetParent(focus);
    wchar_t parentName[32] = {};
    // The parent is checked first because the edit box inside a combo box has the ComboBox as its
    // parent, and the combo box's id is the one to commit.
    if (parent != nullptr && ClassOf(parent, parentName) == L"ComboBox") {
        return parent;
    }
    if (ClassOf(focus, name) == L"Edit" || ClassOf(focus, name) == L"ComboBox") {
        return focus;
    }
    return nullptr;
}

bool CValidateInputDialog::CommitOnCommand(int id, int code, HWND control) {
    // Cancel never commits, and neither does a notification without a control handle.
    if (control == nullptr || id == IDCANCEL) {
        return false;
    }
    wchar_t name[32] = {};
    const std::wstring_view kind = ClassOf(control, name);
    bool committed = false;
    if (kind == L"Button") {
        committed = code == BN_CLICKED;
    } else if (kind == L"ComboBox") {
        committed = code == CBN_KILLFOCUS || code == CBN_EDITCHANGE || code == CBN_CLOSEUP ||
                    code == CBN_SELCHANGE;
    } else if (kind == L"Edit") {
        committed = code == EN_KILLFOCUS;
    }
    if (committed) {
        Commit(id);
    }
    return committed;
}

bool CValidateInputDialog::CommitOnNotify(const NMHDR& header) {
    wchar_t name[32] = {};
    if (header.code == NM_KILLFOCUS &&
        ClassOf(static_cast<HWND>(header.hwndFrom), name) == WC_LISTVIEWW) {
        Commit(static_cast<int>(header.idFrom));
        return true;
    }
    return false;
}

bool CValidateInputDialog::CommitOnKey(HWND window, const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) {
        return false;
    }
    const HWND target = CommitTarget(window, message.hwnd);
    if (target == nullptr) {
        return false;
    }
    // An in-place edit box of a list keeps Enter for itself.
    wchar_t name[32] = {};
    const HWND parent = GetParent(target);
    if (parent != nullptr && ClassOf(parent, name) == WC_LISTVIEWW) {
        return false;
    }
    // A combo box whose list is open closes it with Enter.
    wchar_t targetName[32] = {};
    if (ClassOf(target, targetName) == L"ComboBox" &&
        SendMessageW(target, CB_GETDROPPEDSTATE, 0, 0) != FALSE) {
        return false;
    }
    // The committed id is that of the target, which is the combo box itself when its inner edit
    // box had the focus.
    Commit(GetDlgCtrlID(target));
    return true;
}

}  // namespace gridmate::text
