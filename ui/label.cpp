/*
 * Paints a subclassed static control itself: Handle routes the paint messages through
 * HandlePaintMessage into Paint, which fills the background as the dialog's face, a solid colour
 * or a column-by-column gradient, then draws the window text. Every setter stores its value and
 * calls Changed to invalidate the control; the ones that alter the font also zero fontDpi_ so
 * PaintFont builds a fresh font. PaintFont keeps one font for the current DPI and base font, and
 * hands back the control's own font when no font option is set. With a click callback set, Handle
 * also takes hit-testing, cursor, click, Space and focus messages so the label acts as a link.
 */
#include "ui/label.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "gridmate/core/automation/win/buffered_paint.h"
#include "ui/dpi.h"

namespace gridmate::ui {
namespace {

// Steps one 8-bit channel linearly from from at position 0 to to at position span - 1. Example: 0
// to 200 over a span of 5 gives 0 + 200 * 2 / 4 = 100 at position 2. A span of 0 or 1 gives from.
int Channel(COLORREF from, COLORREF to, int shift, int at, int span) {
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    return span <= 1 ? a : a + (b - a) * at / (span - 1);
}

COLORREF Blend(COLORREF from, COLORREF to, int at, int span) {
    return RGB(Channel(from, to, 0, at, span), Channel(from, to, 8, at, span),
               Channel(from, to, 16, at, span));
}

}  // namespace

CLabel::~CLabel() {
    // The subclass is detached in the destructor body, while every member it calls into still
    // exists.
    subclass_.Detach();
}

bool CLabel::Attach(HWND control) {
    if (!subclass_.Attach(control)) {
        return false;
    }
    // Repaints at once with whatever colours and font options were set before attaching.
    Changed();
    return true;
}

void CLabel::SetTextColour(COLORREF colour) {
    text_ = colour;
    Changed();
}

void CLabel::SetBackground(COLORREF colour) {
    from_ = colour;
    to_ = colour;
    Changed();
}

void CLabel::SetGradient(COLORREF from, COLORREF to) {
    from_ = from;
    to_ = to;
    Changed();
}

void CLabel::SetBold(bool bold) {
    bold_ = bold;
    // A zero fontDpi_ never matches a real DPI, so the next PaintFont makes the font again.
    fontDpi_ = 0;
    Changed();
}

void CLabel::SetFontSize(int points) {
    // Negative sizes are taken as 0, meaning the control's own size.
    points_ = points > 0 ? points : 0;
    fontDpi_ = 0;
    Changed();
}

void CLabel::SetLink(std::function<void()> onClick) {
    onClick_ = std::move(onClick);
    fontDpi_ = 0;
    Changed();
}

void CLabel::Changed() {
    if (Handle() != nullptr) {
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

COLORREF CLabel::BackgroundAt(int x) const {
    // Only from_ needs checking: SetBackground and SetGradient always set both ends together.
    if (from_ == CLR_INVALID) {
        return GetSysColor(COLOR_BTNFACE);
    }
    RECT client{};
    GetClientRect(Handle(), &client);
    // x counts from the client area's left edge; the colour reaches to_ at the rightmost column,
    // client.right - 1.
    return Blend(from_, to_, x, client.right);
}

HFONT CLabel::PaintFont() {
    HFONT base = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    // With no bold, size or link option the control's own font is used as it is and no font is
    // made.
    if (!bold_ && points_ == 0 && !onClick_) {
        return base;
    }
    const UINT dpi = WindowDpi(Handle());
    if (!font_ || fontDpi_ != dpi || fontBase_ != base) {
        LOGFONTW look{};
        // A missing or unreadable base font falls back to the system message font for the window's
        // DPI.
        if (base == nullptr || GetObjectW(base, sizeof(look), &look) == 0) {
            NONCLIENTMETRICSW metrics{};
            metrics.cbSize = sizeof(metrics);
            SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi);
            look = metrics.lfMessageFont;
        }
        if (points_ > 0) {
            // A negative height asks for that character height in pixels. Example: 14 points at 96
            // DPI gives -MulDiv(14, 96, 72) = -19, since MulDiv rounds 18.67 up.
            look.lfHeight = -MulDiv(points_, static_cast<int>(dpi), 72);
        }
        if (bold_) {
            look.lfWeight = FW_BOLD;
        }
        look.lfUnderline = onClick_ ? TRUE : FALSE;
        font_ = UniqueFont(CreateFontIndirectW(&look));
        fontDpi_ = dpi;
        fontBase_ = base;
    }
    // If CreateFontIndirectW failed the control's own font is used instead.
    return font_ ? font_.Get() : base;
}

void CLabel::Paint(HDC dc) {
    RECT client{};
    GetClientRect(Handle(), &client);
    if (from_ == CLR_INVALID) {
        // The face of the dialog that holds it, as a static control would be drawn.
        const HWND parent = GetParent(Handle());
        // Asks the parent for the brush it gives static controls, so the label matches a plain
        // static on a coloured dialog.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(Handle())));
        FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
    } else if (from_ == to_) {
        const UniqueBrush brush(CreateSolidBrush(from_));
        FillRect(dc, &client, brush.Get());
    } else {
        // One column at a time: no library beyond GDI's basics, and a label is narrow.
        for (int x = client.left; x < client.right; ++x) {
            // A fresh brush for each one-pixel column, freed at the end of each step.
            const UniqueBrush brush(CreateSolidBrush(Blend(from_, to_, x, client.right)));
            const RECT column{x, client.top, x + 1, client.bottom};
            FillRect(dc, &column, brush.Get());
        }
    }

    const int length = GetWindowTextLengthW(Handle());
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The string is cut to the count GetWindowTextW actually copied, which may be less than the
    // reported length.
    text.resize(static_cast<std::size_t>(GetWindowTextW(Handle(), text.data(), length + 1)));
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    const bool enabled = (style & WS_DISABLED) == 0;
    COLORREF colour = text_ != CLR_INVALID ? text_ : GetSysColor(COLOR_WINDOWTEXT);
    // The link colour is used only when no text colour of the label's own was set.
    if (onClick_ && text_ == CLR_INVALID) {
        colour = GetSysColor(COLOR_HOTLIGHT);
    }
    // A disabled label is drawn grey whatever colour was chosen.
    if (!enabled) {
        colour = GetSysColor(COLOR_GRAYTEXT);
    }
    const ScopedSelect font(dc, PaintFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    // Only SS_CENTER and SS_RIGHT change the alignment; every other static type draws
    // left-aligned.
    switch (style & SS_TYPEMASK) {
        case SS_CENTER:
            format |= DT_CENTER;
            break;
        case SS_RIGHT:
            format |= DT_RIGHT;
            break;
        default:
            format |= DT_LEFT;
            break;
    }
    if ((style & SS_NOPREFIX) != 0) {
        format |= DT_NOPREFIX;
    }
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
    // Only a link shows a focus rectangle, since only a link takes keyboard input.
    if (onClick_ && GetFocus() == Handle()) {
        DrawFocusRect(dc, &client);
    }
}

LRESULT CLabel::Handle(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    LRESULT painted = 0;
    // Paint messages are served before anything else, so no other case sees them.
    if (win::HandlePaintMessage(
            Handle(), message, wParam, [this](HDC dc) { Paint(dc); }, painted)) {
        return painted;
    }
    switch (message) {
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The default procedure runs first so the new text or enabled state is in place when
            // the repaint happens.
            const LRESULT result = DefSubclassProc(Handle(), message, wParam, lParam);
            Changed();
            return result;
        }
        case WM_NCHITTEST:
            // A plain static lets the mouse through; a link takes it.
            if (onClick_) {
                return HTCLIENT;
            }
            break;
        case WM_SETCURSOR:
            if (onClick_) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_LBUTTONUP:
            if (onClick_) {
                // Calling a copy keeps the running function alive even if the callback replaces or
                // clears onClick_.
                const std::function<void()> click = onClick_;  // it may change the label
                click();
                return 0;
            }
            break;
        case WM_GETDLGCODE:
            if (onClick_) {
                // DLGC_WANTCHARS makes the dialog pass WM_CHAR, including the Space that activates
                // the link.
                return DLGC_WANTCHARS;
            }
            break;
        case WM_CHAR:
            if (onClick_ && wParam == L' ') {
                const std::function<void()> click = onClick_;
                click();
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Repaints to draw or remove the focus rectangle, and lets the message go on to the
            // control's own handling.
            Changed();
            break;
        default:
            break;
    }
    // Any message not answered above is left to the control's own procedure.
    handled = false;
    return 0;
}

}  // namespace gridmate::ui
