/*
 * Implements the out-of-line members of the handle wrappers: reading a window's text and class
 * name into strings sized from what the API reports, its rectangles in screen, client or parent
 * coordinates, and creating a tooltip and registering tools with it. The tooltip is created while
 * the module's activation context is active.
 */
#include "ui/window.h"

#include "ui/activation_context.h"

namespace gridmate::ui {

// A length of zero or an error gives an empty string. The buffer gets one extra character for the
// terminator, and is then cut to the count actually copied, since the text may change between the
// two calls.
std::wstring CWindow::Text() const {
    const int length = GetWindowTextLengthW(hwnd_);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(hwnd_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::wstring CWindow::ClassName() const {
    wchar_t name[256];
    // A failed call returns 0, which yields an empty string.
    const int length = GetClassNameW(hwnd_, name, 256);
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

RECT CWindow::WindowRect() const {
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    return rect;
}

RECT CWindow::ClientRect() const {
    RECT rect{};
    GetClientRect(hwnd_, &rect);
    return rect;
}

RECT CWindow::RectInParent() const {
    RECT rect = WindowRect();
    // Only a WS_CHILD window is mapped: for a popup, GetParent returns the owner, and mapping into
    // the owner's client area would give a wrong rectangle.
    const HWND parent = (Style() & WS_CHILD) != 0 ? GetParent(hwnd_) : nullptr;
    if (parent != nullptr) {
        // With a count of 2, the RECT is treated as two POINTs, its top-left and bottom-right
        // corners.
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

CToolTip CToolTip::Create(HWND owner) {
    EnsureCommonControls();
    // The activation is held across CreateWindowExW so that TOOLTIPS_CLASSW is looked up in the
    // module's context.
    const ScopedActivation activation;
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    return CToolTip(tip);
}

bool CToolTip::AddTool(HWND owner, HWND tool, std::wstring_view text) const {
    // The copy gives TOOLINFOW the writable, null-terminated buffer it needs; it lives until Send
    // returns.
    std::wstring copy(text);
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    // TTF_IDISHWND makes uId the tool's own window handle rather than an id.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = copy.data();
    return Send(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
}

}  // namespace gridmate::ui
