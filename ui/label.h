// CLabel, the label kit: a static text control that paints itself in a colour of its own, on a
// plain or gradient background (left to right), in bold or at a size of its own in points, and
// that can act as a link (underlined, a hand cursor, a callback on click). The control is
// subclassed; its text stays the control's own (SetWindowText), and it repaints when it changes.
//
//   CLabel title;
//   title.Attach(GetDlgItem(dialog, IDC_TITLE));
//   title.SetTextColour(RGB(255, 255, 255));
//   title.SetGradient(RGB(100, 100, 100), RGB(200, 200, 200));
//   title.SetBold(true);
//   title.SetFontSize(14);
#pragma once

#include <windows.h>

#include <functional>

#include "ui/gdi.h"

#include "gridmate/core/automation/win/window_subclass.h"

namespace gridmate::ui {

class CLabel {
  public:
    CLabel() = default;
    ~CLabel();
    CLabel(const CLabel&) = delete;
    CLabel& operator=(const CLabel&) = delete;

    bool Attach(HWND control);
    HWND Handle() const { return subclass_.Window(); }

    // CLR_INVALID: the dialog's text colour.
    void SetTextColour(COLORREF colour);
    // A plain background; CLR_INVALID: the dialog's face.
    void SetBackground(COLORREF colour);
    // A background running from one colour at the left edge to the other at the right edge.
    void SetGradient(COLORREF from, COLORREF to);
    void SetBold(bool bold);
    // The text's size in points; 0: the control's own font size.
    void SetFontSize(int points);
    // Underlined, with a hand cursor; a click (or Space while it has the focus, for a label with
    // WS_TABSTOP) calls onClick. An empty function makes it a plain label again.
    void SetLink(std::function<void()> onClick);

    COLORREF TextColour() const { return text_; }
    bool Bold() const { return bold_; }
    int FontSize() const { return points_; }
    bool IsLink() const { return static_cast<bool>(onClick_); }
    // The colour painted at a point of the client area's background (for tests and pictures).
    COLORREF BackgroundAt(int x) const;

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void Paint(HDC dc);
    HFONT PaintFont();
    void Changed();

    win::WindowSubclass subclass_{
        [this](UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
            return Handle(message, wParam, lParam, handled);
        }};
    COLORREF text_ = CLR_INVALID;
    COLORREF from_ = CLR_INVALID;
    COLORREF to_ = CLR_INVALID;
    bool bold_ = false;
    int points_ = 0;
    std::function<void()> onClick_;
    UniqueFont font_;   // made for the look and DPI below
    UINT fontDpi_ = 0;  // 0: to be made again
    HFONT fontBase_ = nullptr;
};

}  // namespace gridmate::ui
