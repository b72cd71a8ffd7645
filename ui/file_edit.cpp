/*
 * Turns an existing edit control into a box with a picker button. Attach subclasses the edit with
 * Proc, passing this as the subclass data, then makes a flat icon push button as its child and
 * places it. Proc sends the button's click and Alt+Down to the picker, keeps the button square at
 * the right end on every resize, and clears both handles when the edit is destroyed. Detach, run
 * by Attach first and by the destructor, removes the subclass from a still-living edit.
 */
#include "ui/file_edit.h"

#include <commctrl.h>

#include "ui/activation_context.h"

namespace gridmate::ui {
namespace {

constexpr UINT_PTR kSubclassId = 0x4645;  // "FE"
constexpr int kButtonId = 1;

}  // namespace

CFileEditCtrl::~CFileEditCtrl() {
    Detach();
}

bool CFileEditCtrl::Attach(HWND edit, UniqueIcon icon, std::function<void()> picker) {
    Detach();
    hwnd_ = edit;
    icon_ = std::move(icon);
    picker_ = std::move(picker);
    // On failure hwnd_ is cleared and no button is made, but the icon and picker just given stay
    // stored.
    if (hwnd_ == nullptr || !SetWindowSubclass(hwnd_, &CFileEditCtrl::Proc, kSubclassId,
                                               reinterpret_cast<DWORD_PTR>(this))) {
        hwnd_ = nullptr;
        return false;
    }
    // WS_CLIPCHILDREN keeps the edit's own painting off the area of the button inside it.
    SetWindowLongPtrW(hwnd_, GWL_STYLE, Style() | WS_CLIPCHILDREN);
    {
        const ScopedActivation activation;
        button_ = CreateWindowExW(
            0, WC_BUTTONW, L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_ICON | BS_FLAT, 0, 0, 0,
            0, hwnd_, reinterpret_cast<HMENU>(kButtonId), GetModuleHandleW(nullptr), nullptr);
    }
    if (button_ != nullptr && icon_) {
        SendMessageW(button_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon_.Get()));
    }
    PlaceButton();
    return true;
}

void CFileEditCtrl::Detach() {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) {
        RemoveWindowSubclass(hwnd_, &CFileEditCtrl::Proc, kSubclassId);
    }
    hwnd_ = nullptr;
    button_ = nullptr;  // a child of the edit: it goes with it
}

void CFileEditCtrl::Pick() const {
    if (picker_) {
        picker_();
    }
}

void CFileEditCtrl::PlaceButton() const {
    if (button_ == nullptr) {
        return;
    }
    const RECT client = ClientRect();
    const int side = client.bottom - client.top;
    // The button is a square as tall as the client area: a 200 by 20 client puts a 20 by 20 button
    // at x 180, and the right margin becomes 21.
    MoveWindow(button_, client.right - side, 0, side, side, TRUE);
    // The text stops before the button.
    Send(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 1));
}

LRESULT CALLBACK CFileEditCtrl::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR /*id*/, DWORD_PTR data) {
    auto* self = reinterpret_cast<CFileEditCtrl*>(data);
    switch (message) {
        case WM_COMMAND:
            // Only a BN_CLICKED from the kit's own button runs the picker; other commands go on to
            // the edit.
            if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
                self->Pick();
                return 0;
            }
            break;
        case WM_SYSKEYDOWN:
            // WM_SYSKEYDOWN with VK_DOWN is Down pressed with Alt held.
            if (wParam == VK_DOWN) {
                self->Pick();
                return 0;
            }
            break;
        case WM_SIZE: {
            // The edit handles the resize first, so PlaceButton reads the new client rectangle.
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            self->PlaceButton();
            return result;
        }
        // WM_NCDESTROY is the edit's last message; clearing the handles here keeps a later Detach
        // from touching a dead window.
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, &CFileEditCtrl::Proc, kSubclassId);
            self->hwnd_ = nullptr;
            self->button_ = nullptr;
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace gridmate::ui
