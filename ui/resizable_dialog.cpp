/*
 * Keeps a dialog's controls anchored as it is resized. CResizableLayout records each control's
 * rectangle as it would be at the base client size, and on each arrange moves every edge by a
 * percentage of how far the client area has grown from that base. CResizableDialog takes the base
 * and the minimum window size in OnInitDialog, adds a size grip when the dialog has a sizing
 * border, rearranges on each size change, and rescales the recorded sizes when the DPI changes.
 * Its window rectangle is kept as "left,top,right,bottom" text in the settings store: saved on
 * destroy, and restored when EnableSaveRestore is called on a live window. Attach must run before
 * AddAnchor, since Attach clears the anchors.
 */
#include "ui/resizable_dialog.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "gridmate/core/settings/settings_store.h"
#include "ui/dpi.h"

namespace gridmate::ui {
namespace {

int Width(const RECT& rect) {
    return rect.right - rect.left;
}
int Height(const RECT& rect) {
    return rect.bottom - rect.top;
}

int Grown(int base, int growth, int percent) {
    // MulDiv rounds the share; base 10, growth 101 and 50 percent give 10 + 51 = 61.
    return base + MulDiv(growth, percent, 100);
}

std::u16string ToU16(std::wstring_view text) {
    // Copies each wchar_t into a char16_t; on Windows both are UTF-16 code units, so the text is
    // unchanged.
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// ---- CResizableLayout --------------------------------------------------------------------------

void CResizableLayout::Attach(HWND window) {
    window_ = window;
    RECT client{};
    GetClientRect(window, &client);
    base_ = SIZE{Width(client), Height(client)};
    // Re-attaching forgets every earlier anchor.
    items_.clear();
}

void CResizableLayout::AddAnchor(HWND control, Anchor topLeft, Anchor bottomRight) {
    if (window_ == nullptr || control == nullptr) {
        return;
    }
    // Measured against the base size, whatever the present size is.
    RECT rect{};
    GetWindowRect(control, &rect);
    // Treats the RECT as two POINTs and maps them from screen coordinates to the window's client
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&rect), 2);
    RECT client{};
    GetClientRect(window_, &client);
    const int dx = Width(client) - base_.cx;
    const int dy = Height(client) - base_.cy;
    // Takes off the growth already present so the rectangle refers to the base size; with the
    // dialog 50 px wider than its base and anchor 100, a right edge at 300 is recorded as 250, and
    // Arrange adds the 50 back.
    rect.left = rect.left - MulDiv(dx, topLeft.x, 100);
    rect.top = rect.top - MulDiv(dy, topLeft.y, 100);
    rect.right = rect.right - MulDiv(dx, bottomRight.x, 100);
    rect.bottom = rect.bottom - MulDiv(dy, bottomRight.y, 100);
    items_.push_back(Item{control, topLeft, bottomRight, rect});
}

void CResizableLayout::Arrange() const {
    if (window_ == nullptr || items_.empty()) {
        return;
    }
    RECT client{};
    GetClientRect(window_, &client);
    const int dx = Width(client) - base_.cx;
    const int dy = Height(client) - base_.cy;
    // Moves are batched. If BeginDeferWindowPos or a DeferWindowPos call returns null, the
    // remaining controls are moved one by one with SetWindowPos.
    HDWP positions = BeginDeferWindowPos(static_cast<int>(items_.size()));
    for (const Item& item : items_) {
        // Controls destroyed after they were anchored are skipped.
        if (!IsWindow(item.control)) {
            continue;
        }
        // A base right edge of 250 with 80 px of growth and anchor 50 goes to 290.
        const int left = Grown(item.base.left, dx, item.topLeft.x);
        const int top = Grown(item.base.top, dy, item.topLeft.y);
        const int right = Grown(item.base.right, dx, item.bottomRight.x);
        const int bottom = Grown(item.base.bottom, dy, item.bottomRight.y);
        constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
        if (positions != nullptr) {
            positions = DeferWindowPos(positions, item.control, nullptr, left, top, right - left,
                                       bottom - top, kFlags);
        } else {
            SetWindowPos(item.control, nullptr, left, top, right - left, bottom - top, kFlags);
        }
    }
    if (positions != nullptr) {
        EndDeferWindowPos(positions);
    }
}

void CResizableLayout::Rescale(UINT oldDpi, UINT newDpi) {
    // An old DPI of 0 is treated as unknown and nothing is scaled.
    if (oldDpi == 0 || oldDpi == newDpi) {
        return;
    }
    const auto scale = [&](LONG value) {
        return static_cast<LONG>(MulDiv(value, static_cast<int>(newDpi), static_cast<int>(oldDpi)));
    };
    // The base size and every rectangle are scaled by the same ratio; 96 to 144 turns 200 into
    // 300, so the growth measured later stays consistent.
    base_ = SIZE{scale(base_.cx), scale(base_.cy)};
    for (Item& item : items_) {
        item.base = RECT{scale(item.base.left), scale(item.base.top), scale(item.base.right),
                         scale(item.base.bottom)};
    }
}

// ---- Placement ---------------------------------------------------------------------------------

std::optional<RECT> ParsePlacement(std::wstring_view text) {
    long values[4] = {};
    std::string narrow;
    for (wchar_t c : text) {
        // Only ASCII is accepted, since from_chars reads narrow characters.
        if (c > 0x7F) {
            return std::nullopt;
        }
        narrow += static_cast<char>(c);
    }
    const char* at = narrow.data();
    const char* const end = narrow.data() + narrow.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // Values must be separated by single commas; spaces, a leading plus sign or an empty
            // field make from_chars or this check fail.
            if (at == end || *at != ',') {
                return std::nullopt;
            }
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, values[i]);
        // Each value must lie within plus or minus one million.
        if (error != std::errc() || values[i] < -1000000 || values[i] > 1000000) {
            return std::nullopt;
        }
        at = next;
    }
    // Trailing text after the fourth value rejects the whole string.
    if (at != end) {
        return std::nullopt;
    }
    const RECT rect{values[0], values[1], values[2], values[3]};
    // Empty or reversed rectangles are rejected.
    if (Width(rect) <= 0 || Height(rect) <= 0) {
        return std::nullopt;
    }
    return rect;
}

std::wstring FormatPlacement(const RECT& rect) {
    return std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"," +
           std::to_wstring(rect.right) + L"," + std::to_wstring(rect.bottom);
}

RECT PullOnScreen(const RECT& rect) {
    // Any overlap with a monitor keeps the rectangle as it is.
    if (MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr) {
        return rect;
    }
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return rect;
    }
    const RECT& work = monitor.rcWork;
    const int width = std::min(Width(rect), Width(work));
    const int height = std::min(Height(rect), Height(work));
    // The size is first cut to the work area, then the position clamped; with a work area from 0
    // to 1920, width 800 and left 3000, left becomes 1120.
    const int left = std::clamp(static_cast<int>(rect.left), static_cast<int>(work.left),
                                static_cast<int>(work.right) - width);
    const int top = std::clamp(static_cast<int>(rect.top), static_cast<int>(work.top),
                               static_cast<int>(work.bottom) - height);
    return RECT{left, top, left + width, top + height};
}

// ---- CResizableDialog --------------------------------------------------------------------------

bool CResizableDialog::OnInitDialog() {
    dpi_ = WindowDpi(hwnd_);
    const RECT window = WindowRect();
    // The window's size at creation, the template's size, becomes the smallest tracking size.
    minimum_ = SIZE{Width(window), Height(window)};
    layout_.Attach(hwnd_);
    if (HasStyle(WS_THICKFRAME)) {
        CreateSizeGrip();
    }
    return true;
}

void CResizableDialog::CreateSizeGrip() {
    const RECT client = ClientRect();
    // The grip is sized like a scroll bar at the dialog's DPI.
    const int width = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_);
    const int height = GetSystemMetricsForDpi(SM_CYHSCROLL, dpi_);
    grip_ = CreateWindowExW(
        0, L"SCROLLBAR", nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
        client.right - width, client.bottom - height, width, height, hwnd_, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    if (grip_ != nullptr) {
        // Under the other controls in the tab order and the z-order.
        SetWindowPos(grip_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Both corners follow the bottom-right corner, so the grip moves without changing size.
        layout_.AddAnchor(grip_, kBottomRight, kBottomRight);
    }
}

void CResizableDialog::AddAnchor(int controlId, Anchor topLeft, Anchor bottomRight) {
    layout_.AddAnchor(Item(controlId), topLeft, bottomRight);
}

void CResizableDialog::OnSize(UINT type, int /*width*/, int /*height*/) {
    if (type == SIZE_MINIMIZED) {
        return;
    }
    if (grip_ != nullptr) {
        // Hidden while maximised, since the window cannot then be sized from its corner.
        ShowWindow(grip_, type == SIZE_MAXIMIZED ? SW_HIDE : SW_SHOW);
    }
    layout_.Arrange();
}

void CResizableDialog::OnGetMinMaxInfo(MINMAXINFO& info) {
    // minimum_ stays zero until OnInitDialog, leaving the default limits.
    if (minimum_.cx > 0) {
        info.ptMinTrackSize.x = minimum_.cx;
        info.ptMinTrackSize.y = minimum_.cy;
    }
}

void CResizableDialog::OnDpiChanged(UINT dpi, const RECT& suggested) {
    // Runs before dpi_ is updated, since the old value is the divisor for both rescales.
    layout_.Rescale(dpi_, dpi);
    minimum_ = SIZE{MulDiv(minimum_.cx, static_cast<int>(dpi), static_cast<int>(dpi_)),
                    MulDiv(minimum_.cy, static_cast<int>(dpi), static_cast<int>(dpi_))};
    dpi_ = dpi;
    CDialog::OnDpiChanged(dpi, suggested);
}

std::u16string CResizableDialog::PlacementKey() const {
    // A name of L"Find" gives u"Find\\Placement".
    return placementName_.empty() ? std::u16string() : ToU16(placementName_) + u"\\Placement";
}

void CResizableDialog::EnableSaveRestore(std::wstring name) {
    placementName_ = std::move(name);
    // Restores only when the window already exists.
    if (hwnd_ != nullptr) {
        RestorePlacement();
    }
}

void CResizableDialog::RestorePlacement() {
    const std::u16string stored = CSettingsStore::Instance().GetString(PlacementKey(), u"");
    const std::optional<RECT> saved = ParsePlacement(
        std::wstring_view(reinterpret_cast<const wchar_t*>(stored.data()), stored.size()));
    if (!saved) {
        return;
    }
    RECT rect = *saved;
    // Never smaller than the template, whatever was stored.
    rect.right = rect.left + std::max(Width(rect), static_cast<int>(minimum_.cx));
    rect.bottom = rect.top + std::max(Height(rect), static_cast<int>(minimum_.cy));
    rect = PullOnScreen(rect);
    SetWindowPos(hwnd_, nullptr, rect.left, rect.top, Width(rect), Height(rect),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CResizableDialog::SavePlacement() const {
    if (placementName_.empty()) {
        return;
    }
    // The normal place, also while the window is minimised or maximised.
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    RECT rect = WindowRect();
    // A minimised or maximised window saves its restored rectangle instead of its present one.
    if (IsIconic(hwnd_) || IsZoomed(hwnd_)) {
        if (!GetWindowPlacement(hwnd_, &placement)) {
            return;
        }
        rect = placement.rcNormalPosition;
    }
    const std::wstring text = FormatPlacement(rect);
    CSettingsStore::Instance().SetString(PlacementKey(), ToU16(text));
}

void CResizableDialog::OnDestroy() {
    // The placement is saved on every destroy; SavePlacement returns at once when no name is set.
    SavePlacement();
}

}  // namespace gridmate::ui
