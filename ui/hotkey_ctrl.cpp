#include "ui/hotkey_ctrl.h"

#include <commctrl.h>

namespace gridmate::ui {

void CHotKeyCtrl::Attach(HWND control) {
    control_ = control;
    // A key without modifiers becomes Ctrl+key.
    SendMessageW(control_, HKM_SETRULES, HKCOMB_NONE, MAKELPARAM(HOTKEYF_CONTROL, 0));
}

void CHotKeyCtrl::SetKey(std::uint16_t key) const {
    SendMessageW(control_, HKM_SETHOTKEY, key, 0);
}

std::uint16_t CHotKeyCtrl::Key() const {
    return static_cast<std::uint16_t>(SendMessageW(control_, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
}

}  // namespace gridmate::ui
