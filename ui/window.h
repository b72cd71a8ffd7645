// Thin wrappers over window handles: a CWindow is only an HWND with typed
// members; it owns nothing and copying it copies the handle. Controls of a dialog are reached by
// id with the typed wrapper of their class: dialog.Control<CButton>(IDOK).Click().
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

namespace gridmate::ui {

class CWindow {
  public:
    CWindow() = default;
    explicit CWindow(HWND window) : hwnd_(window) {}

    HWND Handle() const { return hwnd_; }
    explicit operator bool() const { return hwnd_ != nullptr && IsWindow(hwnd_); }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(hwnd_, message, wParam, lParam);
    }
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return PostMessageW(hwnd_, message, wParam, lParam) != FALSE;
    }

    // A child by its control id.
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
    template <typename T>
    T Control(int id) const {
        return T(Item(id));
    }
    int Id() const { return GetDlgCtrlID(hwnd_); }

    std::wstring Text() const;
    void SetText(std::wstring_view text) const {
        SetWindowTextW(hwnd_, std::wstring(text).c_str());
    }
    std::wstring ClassName() const;

    RECT WindowRect() const;
    RECT ClientRect() const;
    // The window's rectangle in its parent's client coordinates (screen for a top-level window).
    RECT RectInParent() const;
    void Move(const RECT& rect, bool repaint = true) const {
        MoveWindow(hwnd_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   repaint ? TRUE : FALSE);
    }

    void Show(int command = SW_SHOW) const { ShowWindow(hwnd_, command); }
    bool IsVisible() const { return IsWindowVisible(hwnd_) != FALSE; }
    void Enable(bool enable = true) const { EnableWindow(hwnd_, enable ? TRUE : FALSE); }
    bool IsEnabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
    void Focus() const { SetFocus(hwnd_); }
    bool Destroy() const { return DestroyWindow(hwnd_) != FALSE; }

    LONG_PTR Style() const { return GetWindowLongPtrW(hwnd_, GWL_STYLE); }
    bool HasStyle(LONG_PTR style) const { return (Style() & style) == style; }
    void SetFont(HFONT font, bool redraw = true) const {
        Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
    }
    HFONT Font() const { return reinterpret_cast<HFONT>(Send(WM_GETFONT)); }

  protected:
    HWND hwnd_ = nullptr;
};

class CButton : public CWindow {
  public:
    using CWindow::CWindow;
    void Click() const { Send(BM_CLICK); }
    bool Checked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
    void SetChecked(bool checked) const {
        Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
    }
};

class CStatic : public CWindow {
  public:
    using CWindow::CWindow;
    // Sets a bitmap on an SS_BITMAP control and returns the one it showed before. The caller keeps
    // owning both: the control never deletes a bitmap.
    HBITMAP SetBitmap(HBITMAP bitmap) const {
        return reinterpret_cast<HBITMAP>(
            Send(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP Bitmap() const { return reinterpret_cast<HBITMAP>(Send(STM_GETIMAGE, IMAGE_BITMAP)); }
};

class CEdit : public CWindow {
  public:
    using CWindow::CWindow;
    void SetSelection(int start, int end) const { Send(EM_SETSEL, start, end); }
    void SetLimit(int characters) const { Send(EM_SETLIMITTEXT, static_cast<WPARAM>(characters)); }
};

class CComboBox : public CWindow {
  public:
    using CWindow::CWindow;
    int Add(std::wstring_view text) const {
        const std::wstring item(text);
        return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str())));
    }
    int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    int Selected() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    void Select(int index) const { Send(CB_SETCURSEL, static_cast<WPARAM>(index)); }
    void Clear() const { Send(CB_RESETCONTENT); }
};

class CProgressBar : public CWindow {
  public:
    using CWindow::CWindow;
    void SetRange(int low, int high) const { Send(PBM_SETRANGE32, low, high); }
    void SetPosition(int position) const { Send(PBM_SETPOS, static_cast<WPARAM>(position)); }
    int Position() const { return static_cast<int>(Send(PBM_GETPOS)); }
};

// A tooltip control: tools are the dialog's controls, whose mouse messages the tooltip takes by
// subclassing them (TTF_SUBCLASS), so no relaying is needed.
class CToolTip : public CWindow {
  public:
    using CWindow::CWindow;
    // Creates a tooltip owned by owner (inside the module's activation context).
    static CToolTip Create(HWND owner);
    bool AddTool(HWND owner, HWND tool, std::wstring_view text) const;
    void SetInitialDelay(int milliseconds) const {
        Send(TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(milliseconds, 0));
    }
    int InitialDelay() const { return static_cast<int>(Send(TTM_GETDELAYTIME, TTDT_INITIAL)); }
    int ToolCount() const { return static_cast<int>(Send(TTM_GETTOOLCOUNT)); }
};

}  // namespace gridmate::ui
