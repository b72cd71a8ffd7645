#include "ui/hotkey_ctrl.h"

#include <commctrl.h>

namespace gridmate::ui {

namespace {

constexpr UINT_PTR kSubclassId = 0x484B;  // "HK"

bool Held(int key) {
    return GetKeyState(key) < 0;
}

// Backspace or Delete pressed alone empties the control (the control itself would take them as
// nothing), and the parent hears of the change as of any other.
LRESULT CALLBACK ClearOnBackspace(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR) {
    if (message == WM_KEYDOWN && (wParam == VK_BACK || wParam == VK_DELETE) && !Held(VK_CONTROL) &&
        !Held(VK_MENU) && !Held(VK_SHIFT)) {
        SendMessageW(window, HKM_SETHOTKEY, 0, 0);
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_CHANGE),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &ClearOnBackspace, kSubclassId);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void CHotKeyCtrl::Attach(HWND control) {
    control_ = control;
    // A key without modifiers becomes Ctrl+key.
    SendMessageW(control_, HKM_SETRULES, HKCOMB_NONE, MAKELPARAM(HOTKEYF_CONTROL, 0));
    SetWindowSubclass(control_, &ClearOnBackspace, kSubclassId, 0);
}

void CHotKeyCtrl::SetKey(std::uint16_t key) const {
    SendMessageW(control_, HKM_SETHOTKEY, key, 0);
}

std::uint16_t CHotKeyCtrl::Key() const {
    return static_cast<std::uint16_t>(SendMessageW(control_, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
}

}  // namespace gridmate::ui
