// The range/file edit kit (CFileEditCtrl): an edit box with a small picker button inside its right
// end. A click on the button (or Alt+Down in the box) calls the picker the window gave, which
// asks the user (Excel's range input, a file dialog) and writes the answer with SetText.
#pragma once

#include <windows.h>

#include <functional>

#include "ui/gdi.h"
#include "ui/window.h"

namespace gridmate::ui {

class CFileEditCtrl : public CEdit {
  public:
    CFileEditCtrl() = default;
    ~CFileEditCtrl();
    CFileEditCtrl(const CFileEditCtrl&) = delete;
    CFileEditCtrl& operator=(const CFileEditCtrl&) = delete;

    // Takes the edit over: the button is made inside it with the icon (owned by the kit from now
    // on, may be null) and picker runs on a click. False when the edit cannot be subclassed.
    bool Attach(HWND edit, UniqueIcon icon, std::function<void()> picker);
    HWND Button() const { return button_; }
    // What a click on the button does.
    void Pick() const;

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR data);
    void PlaceButton() const;
    void Detach();

    HWND button_ = nullptr;
    UniqueIcon icon_;
    std::function<void()> picker_;
};

}  // namespace gridmate::ui
