// CFlatButton: a flat icon button for the tool windows of both modules. It draws itself: a face
// in the window's colour, a border (0x995400) while the mouse is over it or it is pressed, a face
// of 0xF7E4CC while hot and 0xEFC898 while checked, a dotted focus rectangle, and an icon from
// the module's resources at a size given in pixels at 96 DPI. A checkable button toggles on each
// click (BM_GETCHECK / BM_SETCHECK answer as for a check box).
//
// The button keeps its id, its place in the Tab order and BN_CLICKED; Space clicks it. Made from
// any push button of a template and attached once the dialog exists.
#pragma once

#include <windows.h>

#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/core/automation/win/window_subclass.h"

namespace gridmate::shared {

inline constexpr COLORREF kFlatBorder = 0x995400;
inline constexpr COLORREF kFlatHotFace = 0xF7E4CC;
inline constexpr COLORREF kFlatCheckedFace = 0xEFC898;

class CFlatButton {
  public:
    CFlatButton() = default;
    ~CFlatButton();
    CFlatButton(const CFlatButton&) = delete;
    CFlatButton& operator=(const CFlatButton&) = delete;

    bool Attach(HWND button, bool checkable = false);
    HWND Handle() const { return subclass_.Window(); }

    // Loads icon id of module at size x size pixels at 96 DPI, scaled to the button's DPI.
    bool SetIcon(HMODULE module, int id, int size);
    int IconId() const { return iconId_; }
    // The face drawn while neither hot nor checked; CLR_INVALID (the default) is the dialog's.
    void SetFace(COLORREF face);
    void SetColours(COLORREF border, COLORREF hotFace, COLORREF checkedFace);

    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Hot() const { return hot_; }

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void Paint(HDC dc) const;
    void Clicked();

    win::WindowSubclass subclass_{
        [this](UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
            return Handle(message, wParam, lParam, handled);
        }};
    win::UniqueIcon icon_;
    int iconId_ = 0;
    int iconSize_ = 0;
    bool checkable_ = false;
    bool checked_ = false;
    bool hot_ = false;
    bool pressed_ = false;   // the mouse went down on the button and is held
    bool tracking_ = false;  // TrackMouseEvent asked for WM_MOUSELEAVE
    COLORREF face_ = CLR_INVALID;
    COLORREF border_ = kFlatBorder;
    COLORREF hotFace_ = kFlatHotFace;
    COLORREF checkedFace_ = kFlatCheckedFace;
};

}  // namespace gridmate::shared
