// CHotKeyCtrl: the hot-key control kit over msctls_hotkey32. A key is 16 bits as the control
// reports it: the modifier flags (Shift 1, Ctrl 2, Alt 4, extended key 8) times 256 plus the
// virtual key; 0 is no key. A key typed without modifiers is taken as Ctrl+key, so that a shortcut
// never takes a plain letter from the user's typing; Backspace or Delete alone empties it. The
// control tells its parent of a change with WM_COMMAND EN_CHANGE.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace gridmate::ui {

class CHotKeyCtrl {
  public:
    // Takes a hot-key control of a dialog and sets its rules.
    void Attach(HWND control);
    HWND Handle() const { return control_; }

    void SetKey(std::uint16_t key) const;
    std::uint16_t Key() const;
    void Clear() const { SetKey(0); }

  private:
    HWND control_ = nullptr;
};

}  // namespace gridmate::ui
