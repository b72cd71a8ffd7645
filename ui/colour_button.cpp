/*
 * Implements the colour button. Attach subclasses a push button and makes it owner-drawn, so the
 * subclass procedure Handle paints it through Paint and tracks the mouse for the hot look. Choose
 * builds the popup menu with BuildMenu, puts swatch bitmaps beside its entries, shows the menu
 * under the button and passes the picked command to RunCommand. RunCommand either takes the
 * automatic colour or asks the chooser, or the system dialog, for one. Chosen stores the colour
 * and tells the parent through WM_COMMAND with kColourChanged. F4 and Alt+Down open the same menu
 * from the keyboard.
 */
#include "ui/colour_button.h"

#include <commctrl.h>
#include <commdlg.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <array>
#include <utility>

#include "gridmate/core/automation/win/buffered_paint.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace gridmate::ui {
namespace {

// Lets UniqueHandle own a theme handle: null means no handle, and closing calls CloseThemeData.
struct ThemeTraits {
    using Type = HTHEME;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type theme) noexcept { CloseThemeData(theme); }
};
using UniqueTheme = UniqueHandle<ThemeTraits>;

// A square of the colour with a dark frame, for the menu's entries.
UniqueBitmap SwatchBitmap(HWND window, COLORREF colour, int size) {
    const ClientDc screen(window);
    // The bitmap is made compatible with the window's screen DC rather than the memory DC, because
    // a fresh memory DC holds a one-pixel monochrome bitmap and the swatch would lose its colour.
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.Get(), size, size));
    const UniqueMemoryDc memory(CreateCompatibleDC(screen.Get()));
    // On failure the result is empty, and Choose then sets a null bitmap on the entry, so the
    // entry shows without a swatch.
    if (!bitmap || !memory) {
        return UniqueBitmap();
    }
    const ScopedSelect select(memory.Get(), bitmap.Get());
    const RECT all{0, 0, size, size};
    const UniqueBrush frame(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)));
    const UniqueBrush fill(CreateSolidBrush(colour));
    // The fill goes first so that the one-pixel frame lies on top of the colour along the edges.
    FillRect(memory.Get(), &all, fill.Get());
    FrameRect(memory.Get(), &all, frame.Get());
    return bitmap;
}

}  // namespace

std::optional<COLORREF> ChooseColourWithSystemDialog(HWND owner, COLORREF current) {
    // The common dialogs' library is loaded only when a colour is chosen this way: it pulls in the
    // printing libraries, which the add-in has no other use for.
    static const auto choose = []() -> decltype(&ChooseColorW) {
        // The library is never freed, and the lookup runs once per process. A failed load stays
        // null for every later call.
        const HMODULE library = LoadLibraryW(L"comdlg32.dll");
        return library != nullptr
                   ? reinterpret_cast<decltype(&ChooseColorW)>(
                         reinterpret_cast<void*>(GetProcAddress(library, "ChooseColorW")))
                   : nullptr;
    }();
    // Static, so the custom colours the user defines in the dialog come back on the next call.
    // They start as all white.
    static std::array<COLORREF, 16> custom = [] {
        std::array<COLORREF, 16> colours{};
        colours.fill(RGB(255, 255, 255));
        return colours;
    }();
    // A missing function gives none, the same answer as a cancelled dialog.
    if (choose == nullptr) {
        return std::nullopt;
    }
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.rgbResult = current;
    dialog.lpCustColors = custom.data();
    // CC_RGBINIT makes the dialog start at current, and CC_FULLOPEN opens it with the
    // custom-colour part already shown.
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    // The call returns FALSE both on cancel and on error; either way the caller gets none.
    if (!choose(&dialog)) {
        return std::nullopt;
    }
    return dialog.rgbResult;
}

CColourButton::~CColourButton() {
    // The subclass procedure's lambda calls into this object, so it is detached before the members
    // are destroyed.
    subclass_.Detach();
}

bool CColourButton::Attach(HWND button) {
    // On failure the button's style is left as it was.
    if (!subclass_.Attach(button)) {
        return false;
    }
    // Owner-drawn: the control never paints its own face over ours.
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
    // Masking with BS_TYPEMASK clears whatever button type the template gave, such as default push
    // or check box, before BS_OWNERDRAW is set.
    SetWindowLongPtrW(button, GWL_STYLE,
                      (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    InvalidateRect(Handle(), nullptr, TRUE);
    return true;
}

void CColourButton::SetColour(COLORREF colour) {
    // Only the RGB bytes are kept. For example, 0x01FF0000 becomes 0x00FF0000, so BuildMenu's
    // equality test against the automatic colour compares colours alone.
    colour_ = colour & 0x00FFFFFF;
    // SetColour may run before Attach; the colour is then only stored.
    if (Handle() != nullptr) {
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void CColourButton::EnableAutomatic(std::wstring_view label, COLORREF colour) {
    automatic_ = colour & 0x00FFFFFF;
    automaticLabel_ = label;
}

HMENU CColourButton::BuildMenu() const {
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    if (automatic_) {
        // The automatic entry is checked only when the current colour equals the automatic one
        // exactly.
        const UINT flags = MF_STRING | (colour_ == *automatic_ ? MF_CHECKED : MF_UNCHECKED);
        AppendMenuW(menu, flags, kAutomaticCommand, automaticLabel_.c_str());
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, kMoreColoursCommand, moreLabel_.c_str());
    return menu;
}

void CColourButton::Choose() {
    if (Handle() == nullptr) {
        return;
    }
    const UniqueMenu menu(BuildMenu());
    if (!menu) {
        return;
    }
    // Swatches of the colours beside the entries, alive while the menu is up.
    const int size = ScaleForDpi(12, WindowDpi(Handle()));
    // Both swatches live in this scope, so they outlive TrackPopupMenu, which draws them from
    // their handles.
    UniqueBitmap automaticSwatch;
    UniqueBitmap currentSwatch = SwatchBitmap(Handle(), colour_, size);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_BITMAP;
    if (automatic_) {
        automaticSwatch = SwatchBitmap(Handle(), *automatic_, size);
        info.hbmpItem = automaticSwatch.Get();
        SetMenuItemInfoW(menu.Get(), kAutomaticCommand, FALSE, &info);
    }
    info.hbmpItem = currentSwatch.Get();
    SetMenuItemInfoW(menu.Get(), kMoreColoursCommand, FALSE, &info);

    RECT button{};
    GetWindowRect(Handle(), &button);
    // TPM_RETURNCMD makes the call return the picked command id instead of posting WM_COMMAND, and
    // 0 when the menu is dismissed. The menu opens at the button's bottom-left corner in screen
    // coordinates.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu.Get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                       button.left, button.bottom, 0, Handle(), nullptr));
    // Command 0 matches neither case, so dismissing the menu changes nothing.
    RunCommand(command);
}

bool CColourButton::RunCommand(UINT command) {
    // The automatic command counts only while an automatic colour is set; otherwise RunCommand
    // returns false.
    if (command == kAutomaticCommand && automatic_) {
        Chosen(*automatic_);
        return true;
    }
    if (command == kMoreColoursCommand) {
        // The dialog is owned by the top-level window, so it blocks the whole dialog rather than
        // just the button.
        const HWND owner = GetAncestor(Handle(), GA_ROOT);
        const std::optional<COLORREF> colour =
            chooser_ ? chooser_(owner, colour_) : ChooseColourWithSystemDialog(owner, colour_);
        if (colour) {
            Chosen(*colour);
        }
        // Returns true even when the user cancels, because the command itself was known.
        return true;
    }
    return false;
}

void CColourButton::Chosen(COLORREF colour) {
    // The colour is stored before the notification, so a parent that reads Colour() in its handler
    // already sees the new value.
    SetColour(colour);
    SendMessageW(GetParent(Handle()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Handle()), kColourChanged),
                 reinterpret_cast<LPARAM>(Handle()));
}

void CColourButton::Paint(HDC dc) const {
    RECT rect{};
    GetClientRect(Handle(), &rect);
    const bool enabled = IsWindowEnabled(Handle()) != FALSE;
    // BST_PUSHED is set while the mouse or Space holds the button down.
    const LRESULT state = SendMessageW(Handle(), BM_GETSTATE, 0, 0);
    const bool pressed = (state & BST_PUSHED) != 0;
    const bool focused = GetFocus() == Handle();

    bool themed = false;
    if (IsAppThemed()) {
        const UniqueTheme theme(OpenThemeData(Handle(), L"Button"));
        if (theme) {
            // Disabled wins over pressed, and pressed wins over hot.
            const int look = !enabled  ? PBS_DISABLED
                             : pressed ? PBS_PRESSED
                             : hot_    ? PBS_HOT
                                       : PBS_NORMAL;
            // Where the themed face is transparent, the parent's background is drawn first so that
            // it shows through.
            if (IsThemeBackgroundPartiallyTransparent(theme.Get(), BP_PUSHBUTTON, look)) {
                DrawThemeParentBackground(Handle(), dc, &rect);
            }
            // If themed drawing fails, the classic face below is drawn instead.
            themed = SUCCEEDED(
                DrawThemeBackground(theme.Get(), dc, BP_PUSHBUTTON, look, &rect, nullptr));
        }
    }
    if (!themed) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
        DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }

    const UINT dpi = WindowDpi(Handle());
    const int margin = ScaleForDpi(4, dpi);
    const int arrowWidth = ScaleForDpi(12, dpi);
    // While pressed, the swatch and arrow move one pixel right and down, like a pushed button's
    // caption.
    const int offset = pressed ? 1 : 0;
    // The swatch fills the button but for its margins and the arrow on the right.
    RECT swatch{rect.left + margin + offset, rect.top + margin + offset,
                rect.right - margin - arrowWidth + offset, rect.bottom - margin + offset};
    // A button too small to leave a positive swatch area shows no swatch.
    if (swatch.right > swatch.left && swatch.bottom > swatch.top) {
        // A disabled button hides its colour behind the button face colour.
        const UniqueBrush fill(CreateSolidBrush(enabled ? colour_ : GetSysColor(COLOR_BTNFACE)));
        const UniqueBrush frame(
            CreateSolidBrush(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
        FillRect(dc, &swatch, fill.Get());
        FrameRect(dc, &swatch, frame.Get());
    }
    // A small triangle pointing down.
    const int half = ScaleForDpi(3, dpi);
    const int cx = rect.right - margin - arrowWidth / 2 + offset;
    const int cy = (rect.top + rect.bottom) / 2 + offset;
    const POINT arrow[3] = {
        {cx - half, cy - half / 2}, {cx + half + 1, cy - half / 2}, {cx, cy + half / 2 + 1}};
    const COLORREF arrowColour = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const UniqueBrush arrowBrush(CreateSolidBrush(arrowColour));
    const UniquePen arrowPen(CreatePen(PS_SOLID, 1, arrowColour));
    {
        // The brush and pen are selected only for the Polygon call and go back when this block
        // ends.
        const ScopedSelect brush(dc, arrowBrush.Get());
        const ScopedSelect pen(dc, arrowPen.Get());
        Polygon(dc, arrow, 3);
    }

    const LRESULT ui = SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0);
    // UISF_HIDEFOCUS is set while keyboard cues are hidden, for example after mouse use, so the
    // focus rectangle appears only after keyboard use.
    if (focused && (ui & UISF_HIDEFOCUS) == 0) {
        RECT focus = rect;
        InflateRect(&focus, -ScaleForDpi(2, dpi), -ScaleForDpi(2, dpi));
        DrawFocusRect(dc, &focus);
    }
}

LRESULT CColourButton::Handle(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    LRESULT painted = 0;
    if (win::HandlePaintMessage(
            Handle(), message, wParam, [this](HDC dc) { Paint(dc); }, painted)) {
        return painted;
    }
    switch (message) {
        case WM_MOUSEMOVE:
            // TrackMouseEvent is asked for once per hover so that WM_MOUSELEAVE arrives.
            // WM_MOUSELEAVE clears tracking_, which arms the next hover.
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
                tracking_ = TrackMouseEvent(&track) != FALSE;
            }
            // The button repaints only when the hot state changes, not on every move.
            if (!hot_) {
                hot_ = true;
                InvalidateRect(Handle(), nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            tracking_ = false;
            hot_ = false;
            InvalidateRect(Handle(), nullptr, FALSE);
            break;
        case WM_KEYDOWN:
            // Alt+Down and F4 open the menu, as on a drop-down list.
            if (wParam == VK_F4 || (wParam == VK_DOWN && (GetKeyState(VK_MENU) & 0x8000) != 0)) {
                Choose();
                return 0;
            }
            break;
        case WM_SYSKEYDOWN:
            if (wParam == VK_DOWN) {
                Choose();
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case BM_SETSTATE:
        case WM_UPDATEUISTATE: {
            // The control would draw the change through its parent; we draw it ourselves.
            const LRESULT result = DefSubclassProc(Handle(), message, wParam, lParam);
            InvalidateRect(Handle(), nullptr, FALSE);
            return result;
        }
        default:
            break;
    }
    // Unhandled messages, clicks among them, go on to the button's procedure, which sends
    // BN_CLICKED to the parent.
    handled = false;
    return 0;
}

}  // namespace gridmate::ui
