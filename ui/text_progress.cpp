/*
 * Makes a common progress bar paint itself: a one-pixel frame, a fill proportional to the position
 * within the range, and centred text drawn twice so that it changes colour where the fill ends. A
 * window property on the bar picks the text. Without it, the rounded percentage is shown; with it,
 * the bar's own window text is shown. The subclass procedure repaints after each position change
 * and removes the property and itself when the window is destroyed. Until Attach succeeds, the bar
 * keeps its normal look.
 */
#include "ui/text_progress.h"

#include <commctrl.h>

#include "ui/gdi.h"

namespace gridmate::ui {
namespace {

constexpr UINT_PTR kSubclassId = 0x54505243;  // one subclass of ours per bar
// The control's own state, kept as window properties so that any thread may read it.
constexpr wchar_t kShowTextProperty[] = L"GridmateTextProgress.ShowText";

// A non-null property value marks text mode, and ShowPercent removes the property, so its absence
// means percentage mode.
bool ShowsText(HWND bar) {
    return GetPropW(bar, kShowTextProperty) != nullptr;
}

// MulDiv rounds: position 12 in a range of 0..30 gives 1200 / 30 = 40. An empty or inverted range
// gives 0 instead of dividing by zero.
int Percent(HWND bar) {
    PBRANGE range = {};
    SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    const int position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    const int span = range.iHigh - range.iLow;
    return span > 0 ? MulDiv(position - range.iLow, 100, span) : 0;
}

// In percentage mode, position 12 of 0..30 gives L"40%".
std::wstring DisplayTextOf(HWND bar) {
    if (!ShowsText(bar)) {
        return std::to_wstring(Percent(bar)) + L"%";
    }
    return CWindow(bar).Text();
}

// Draws the bar into a memory bitmap first, so that it never flickers.
void Paint(HWND bar, HDC target) {
    RECT client{};
    GetClientRect(bar, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // A bar with no area, for example one not yet laid out, has nothing to draw.
    if (width <= 0 || height <= 0) {
        return;
    }
    UniqueMemoryDc memory(CreateCompatibleDC(target));
    UniqueBitmap canvas(CreateCompatibleBitmap(target, width, height));
    // If either GDI object cannot be made, nothing is drawn for this paint rather than drawing
    // straight to the screen.
    if (!memory || !canvas) {
        return;
    }
    const ScopedSelect selectCanvas(memory.Get(), canvas.Get());
    const HDC dc = memory.Get();

    // A one-pixel frame, then the filled and the empty part inside it.
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    RECT filled = inside;
    // With an inside width of 198 at 40%, MulDiv(198, 40, 100) gives 79 pixels; the empty part
    // starts where the fill ends, so the two never overlap.
    filled.right = inside.left + MulDiv(inside.right - inside.left, Percent(bar), 100);
    RECT empty = inside;
    empty.left = filled.right;
    FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
    FillRect(dc, &empty, GetSysColorBrush(COLOR_WINDOW));

    const std::wstring text = DisplayTextOf(bar);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(bar), WM_GETFONT, 0, 0));
    // Using the parent's font keeps the text matching the dialog; the stock GUI font is used when
    // the parent reports none.
    const ScopedSelect selectFont(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    // The text in two colours: one over the filled part, one over the rest.
    const struct {
        const RECT* part;
        int colour;
    } parts[] = {{&filled, COLOR_HIGHLIGHTTEXT}, {&empty, COLOR_WINDOWTEXT}};
    // Both passes lay the same text out in the whole client rectangle, so the glyphs sit in the
    // same place and only the clip decides each pixel's colour. SaveDC and RestoreDC undo the clip
    // and colour before the next pass.
    for (const auto& part : parts) {
        // At 0% or 100% one part has no width, and its pass is skipped.
        if (part.part->right <= part.part->left) {
            continue;
        }
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, part.part->left, part.part->top, part.part->right, part.part->bottom);
        SetTextColor(dc, GetSysColor(part.colour));
        RECT area = client;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, kFormat);
        RestoreDC(dc, saved);
    }
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                         DWORD_PTR) {
    switch (message) {
        case WM_PAINT: {
            const PaintDc paint(bar);
            Paint(bar, paint.Get());
            return 0;
        }
        // Reporting the background as erased avoids a flash before Paint, which covers the whole
        // client area anyway.
        case WM_ERASEBKGND:
            return 1;
        case PBM_SETPOS:
        case PBM_SETRANGE32:
        case PBM_DELTAPOS:
        case PBM_STEPIT: {
            // The control applies the new position first, so the repaint reads the updated value;
            // FALSE because nothing needs erasing.
            const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
            InvalidateRect(bar, nullptr, FALSE);
            return result;
        }
        // The property and subclass are removed, and the message still goes on to the control so
        // it can clean up too.
        case WM_NCDESTROY:
            RemovePropW(bar, kShowTextProperty);
            RemoveWindowSubclass(bar, &BarProc, kSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(bar, message, wParam, lParam);
}

}  // namespace

bool CTextProgressCtrl::Attach() const {
    // A null handle fails without subclassing. A second call with the same procedure and id reuses
    // the existing subclass rather than stacking another.
    return hwnd_ != nullptr && SetWindowSubclass(hwnd_, &BarProc, kSubclassId, 0) != FALSE;
}

void CTextProgressCtrl::SetDisplayText(std::wstring_view text) const {
    // Any non-null value marks text mode; the text itself lives in the bar's window text, which
    // DisplayTextOf reads back.
    SetPropW(hwnd_, kShowTextProperty, reinterpret_cast<HANDLE>(1));
    SetText(text);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void CTextProgressCtrl::ShowPercent() const {
    // Removing a property that is not there does no harm; the repaint switches the bar back to the
    // percentage.
    RemovePropW(hwnd_, kShowTextProperty);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

std::wstring CTextProgressCtrl::DisplayText() const {
    return DisplayTextOf(hwnd_);
}

}  // namespace gridmate::ui
