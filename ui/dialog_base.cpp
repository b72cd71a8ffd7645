/*
 * Adds tool-window behaviour to CResizableDialog. OnInitDialog registers the dialog in
 * OpenToolDialogs and makes its tooltip and icons; OnDestroy and the destructor take it out again.
 * Through the registry, KeepOffCell moves the window by way of a WindowFollower. IsDialogMessage
 * rebuilds an MSG from the hook's message and runs dialog navigation on it. OnFinalMessage frees
 * the icons and the tooltip and deletes a self-deleting dialog.
 */
#include "ui/dialog_base.h"

#include "gridmate/worksheet/desktop.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "ui/activation_context.h"
#include "ui/dpi.h"

namespace gridmate::ui {
namespace {

// The dialog's window as the worksheet geometry moves it off a cell. The registry tells the
// dialog of the selection itself, right after.
class WindowFollower final : public ISelectionFollower {
  public:
    explicit WindowFollower(HWND window) : window_(window) {}

    // Reports the window's rectangle in screen pixels, which is what the worksheet geometry
    // compares against the cell.
    PixelRect WindowRect() const override {
        RECT rect{};
        GetWindowRect(window_, &rect);
        return PixelRect{rect.left, rect.top, rect.right, rect.bottom};
    }
    void MoveTo(int x, int y) override {
        // Only the position changes. There is no activation, so Excel keeps the focus.
        SetWindowPos(window_, nullptr, x, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    // Empty, because the registry tells the dialog itself of the selection.
    void SelectionNotification(const std::u16string&, const std::u16string&) override {}

  private:
    HWND window_;
};

}  // namespace

CDialogBase::~CDialogBase() {
    // ~CDialog clears DWLP_USER before destroying a window that is still alive, so OnDestroy never
    // runs then. Removing the dialog here keeps the registry from holding a destroyed object.
    OpenToolDialogs().Remove(this);
}

bool CDialogBase::OpenModeless(HWND owner) {
    // An existing window is reused, and the template is made at most once.
    if (hwnd_ == nullptr && !Create(owner)) {
        return false;
    }
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    return true;
}

bool CDialogBase::OnInitDialog() {
    CResizableDialog::OnInitDialog();
    tooltip_ = CToolTip::Create(hwnd_);
    // When no tooltip could be made, AddToolTip returns false.
    if (tooltip_) {
        tooltip_.SetInitialDelay(0);
    }
    OpenToolDialogs().Add(this);
    SetIcons();
    // HWND_TOP with SWP_NOMOVE and SWP_NOSIZE only raises the window in the z-order.
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

void CDialogBase::SetIcons() {
    const UINT dpi = WindowDpi(hwnd_);
    const auto load = [&](int width, int height) {
        return UniqueIcon(static_cast<HICON>(
            LoadImageW(Module(), MAKEINTRESOURCEW(kToolWindowIcon), IMAGE_ICON, width, height, 0)));
    };
    bigIcon_ = load(GetSystemMetricsForDpi(SM_CXICON, dpi), GetSystemMetricsForDpi(SM_CYICON, dpi));
    smallIcon_ =
        load(GetSystemMetricsForDpi(SM_CXSMICON, dpi), GetSystemMetricsForDpi(SM_CYSMICON, dpi));
    // Only icons that loaded are set. They stay in members until OnFinalMessage, after the window
    // is gone.
    if (bigIcon_) {
        Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.Get()));
    }
    if (smallIcon_) {
        Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));
    }
}

bool CDialogBase::AddToolTip(int controlId, std::wstring_view text) const {
    const HWND control = Item(controlId);
    return tooltip_ && control != nullptr && tooltip_.AddTool(hwnd_, control, text);
}

void CDialogBase::KeepOffCell(const DispatchRef& target) {
    if (hwnd_ == nullptr) {
        return;
    }
    WindowFollower follower(hwnd_);
    WorksheetAccess::Instance().KeepOffCell(follower, target);
}

bool CDialogBase::MenuIsOpen() {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    return GetGUIThreadInfo(GetCurrentThreadId(), &gui) != FALSE &&
           (gui.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
}

bool CDialogBase::IsDialogMessage(const HookMessage& message) {
    const HWND target = reinterpret_cast<HWND>(message.window);
    // Only messages aimed at the dialog or one of its descendants are taken; everything else stays
    // with Excel.
    if (hwnd_ == nullptr || target == nullptr || (target != hwnd_ && !IsChild(hwnd_, target))) {
        return false;
    }
    if (MenuIsOpen()) {
        return false;
    }
    MSG msg = {};
    msg.hwnd = target;
    msg.message = message.message;
    msg.wParam = message.wParam;
    msg.lParam = message.lParam;
    msg.time = GetMessageTime();
    const DWORD position = GetMessagePos();
    // GetMessagePos packs the coordinates into 16 bits each. The casts to short keep negative
    // values, as on a monitor left of or above the primary one.
    msg.pt = POINT{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    const ScopedActivation activation;
    return ::IsDialogMessageW(hwnd_, &msg) != FALSE;
}

void CDialogBase::OnDestroy() {
    CResizableDialog::OnDestroy();
    OpenToolDialogs().Remove(this);
}

void CDialogBase::OnFinalMessage() {
    // The window is gone: its icons can go, and a self-deleting dialog with them.
    bigIcon_.Reset();
    smallIcon_.Reset();
    tooltip_ = CToolTip();
    if (autoDelete_) {
        // delete this comes last, so nothing touches the object after it.
        delete this;
    }
}

}  // namespace gridmate::ui
