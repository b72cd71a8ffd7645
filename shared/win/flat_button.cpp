/*
 * Paints a button window flat with an optional icon and reports clicks the way a system push
 * button does. Attach binds an existing button through subclass_, and Handle then takes its
 * messages: paint messages go to Paint through buffered painting, and mouse, key and BM_ messages
 * update the hot, pressed and checked state. A click toggles the checked state when checkable and
 * sends BN_CLICKED to the parent. Each setter only stores its value and invalidates, so Paint
 * reads all state afresh every time.
 */
#include "shared/win/flat_button.h"

#include <commctrl.h>

#include "gridmate/core/automation/win/buffered_paint.h"

namespace gridmate::shared {
namespace {

// GetDpiForWindow gives 0 for a window it cannot read, so 96 keeps scaling at 100% instead of
// making a zero-pixel icon.
UINT DpiOf(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi != 0 ? dpi : 96;
}

// Owns one solid brush for a single fill, so each branch of Paint frees its brush when the block
// ends.
class Brush {
  public:
    explicit Brush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
    ~Brush() { DeleteObject(brush_); }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    HBRUSH Get() const { return brush_; }

  private:
    HBRUSH brush_;
};

}  // namespace

CFlatButton::~CFlatButton() {
    subclass_.Detach();
}

// On failure nothing changes, not even checkable_; on success the button repaints at once with the
// flat look.
bool CFlatButton::Attach(HWND button, bool checkable) {
    if (!subclass_.Attach(button)) {
        return false;
    }
    checkable_ = checkable;
    InvalidateRect(Handle(), nullptr, TRUE);
    return true;
}

bool CFlatButton::SetIcon(HMODULE module, int id, int size) {
    if (Handle() == nullptr) {
        return false;
    }
    // The size is in 96-DPI units: 16 at 144 DPI gives MulDiv(16, 144, 96) = 24 pixels.
    const int pixels = MulDiv(size, static_cast<int>(DpiOf(Handle())), 96);
    win::UniqueIcon icon(static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, pixels, pixels, 0)));
    // A failed load keeps the previous icon and its size.
    if (!icon) {
        return false;
    }
    icon_ = std::move(icon);
    iconId_ = id;
    iconSize_ = pixels;
    InvalidateRect(Handle(), nullptr, TRUE);
    return true;
}

void CFlatButton::SetFace(COLORREF face) {
    face_ = face;
    if (Handle() != nullptr) {
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void CFlatButton::SetColours(COLORREF border, COLORREF hotFace, COLORREF checkedFace) {
    border_ = border;
    hotFace_ = hotFace;
    checkedFace_ = checkedFace;
    if (Handle() != nullptr) {
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void CFlatButton::SetChecked(bool checked) {
    if (checked_ != checked) {
        // Only a real change repaints, so repeated BM_SETCHECK calls with the same value draw
        // nothing.
        checked_ = checked;
        if (Handle() != nullptr) {
            InvalidateRect(Handle(), nullptr, TRUE);
        }
    }
}

void CFlatButton::Clicked() {
    // The toggle comes before the notification, so a parent that asks BM_GETCHECK inside its
    // BN_CLICKED handler sees the new state.
    if (checkable_) {
        SetChecked(!checked_);
    }
    const HWND parent = GetParent(Handle());
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Handle()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Handle()));
}

void CFlatButton::Paint(HDC dc) const {
    RECT rect{};
    GetClientRect(Handle(), &rect);
    const bool enabled = IsWindowEnabled(Handle()) != FALSE;
    // A press counts as down only while the pointer is over the button, so dragging off shows the
    // button released.
    const bool down = pressed_ && hot_;
    // Checked beats hot, and hot beats the base face; a disabled button always uses the base face,
    // which is the system button face while face_ is CLR_INVALID.
    COLORREF face = face_ != CLR_INVALID ? face_ : GetSysColor(COLOR_BTNFACE);
    if (enabled && checked_) {
        face = checkedFace_;
    } else if (enabled && (hot_ || down)) {
        face = hotFace_;
    }
    {
        const Brush brush(face);
        FillRect(dc, &rect, brush.Get());
    }
    if (enabled && (hot_ || down || checked_)) {
        const Brush brush(border_);
        FrameRect(dc, &rect, brush.Get());
    }
    if (icon_) {
        // The icon is centred, and pressing shifts it by one pixel: a 24-pixel rect with a
        // 16-pixel icon puts it at 4, or 5 when down.
        const int x = (rect.right - rect.left - iconSize_) / 2 + (down ? 1 : 0);
        const int y = (rect.bottom - rect.top - iconSize_) / 2 + (down ? 1 : 0);
        if (enabled) {
            DrawIconEx(dc, x, y, icon_.Get(), iconSize_, iconSize_, 0, nullptr, DI_NORMAL);
        } else {
            DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon_.Get()), 0, x, y,
                       iconSize_, iconSize_, DST_ICON | DSS_DISABLED);
        }
    }
    const LRESULT ui = SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0);
    // The focus rectangle is skipped while the UI state hides focus cues.
    if (GetFocus() == Handle() && (ui & UISF_HIDEFOCUS) == 0) {
        RECT focus = rect;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(dc, &focus);
    }
}

LRESULT CFlatButton::Handle(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Defaults to handled; the branches left to the original procedure clear the flag.
    handled = true;
    LRESULT painted = 0;
    if (win::HandlePaintMessage(
            Handle(), message, wParam, [this](HDC dc) { Paint(dc); }, painted)) {
        return painted;
    }
    switch (message) {
        case WM_MOUSEMOVE: {
            // Leave tracking is asked for once per entry, so WM_MOUSELEAVE arrives; it resets
            // tracking_ for the next entry.
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
                tracking_ = TrackMouseEvent(&track) != FALSE;
            }
            RECT rect{};
            GetClientRect(Handle(), &rect);
            // The short casts keep negative coordinates, which arrive under capture when the
            // pointer is left of or above the button.
            const POINT point{static_cast<short>(LOWORD(lParam)),
                              static_cast<short>(HIWORD(lParam))};
            const bool inside = PtInRect(&rect, point) != FALSE;
            if (inside != hot_) {
                hot_ = inside;
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking_ = false;
            if (hot_) {
                hot_ = false;
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            return 0;
        // A double click counts as a press, so quick repeated clicks each fire. The capture makes
        // the release arrive even outside the button.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            pressed_ = true;
            hot_ = true;
            SetCapture(Handle());
            if (GetFocus() != Handle()) {
                SetFocus(Handle());
            }
            InvalidateRect(Handle(), nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP: {
            // A release counts as a click only when it happens over the button where the press
            // began.
            const bool click = pressed_ && hot_;
            pressed_ = false;
            if (GetCapture() == Handle()) {
                ReleaseCapture();
            }
            InvalidateRect(Handle(), nullptr, FALSE);
            if (click) {
                Clicked();
            }
            return 0;
        }
        // Losing the capture to another window cancels the press without a click.
        case WM_CAPTURECHANGED:
            if (pressed_) {
                pressed_ = false;
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            return 0;
        case WM_KEYDOWN:
            // Space is swallowed on key down, and the click fires on key up.
            if (wParam == VK_SPACE) {
                return 0;
            }
            break;
        case WM_KEYUP:
            if (wParam == VK_SPACE) {
                Clicked();
                return 0;
            }
            break;
        case BM_CLICK:
            if (IsWindowEnabled(Handle())) {
                Clicked();
            }
            return 0;
        case BM_GETCHECK:
            return checked_ ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Only BST_CHECKED checks the button; any other value, BST_INDETERMINATE included,
            // unchecks it.
            SetChecked(wParam == BST_CHECKED);
            return 0;
        case BM_SETSTATE:
        case BM_SETSTYLE:
            // The system button would draw itself here; only the default frame is kept.
            InvalidateRect(Handle(), nullptr, FALSE);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_UPDATEUISTATE:
            // These messages repaint for the new focus, enabled state or cues, and still go on to
            // the original procedure.
            InvalidateRect(Handle(), nullptr, FALSE);
            handled = false;
            break;
        case WM_GETDLGCODE:
            // Tells the dialog manager this is a push button that is not the default.
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        default:
            handled = false;
            break;
    }
    // Every case that breaks ends here unhandled, a non-space key included, so the original
    // procedure receives it.
    handled = false;
    return 0;
}

}  // namespace gridmate::shared
