// The little of the window system that window tracking needs, as a portable interface. The
// Windows implementation lives with the hooks in win/; tests use a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gridmate {

// A window handle (HWND) as an integer; 0 is no window.
using WindowHandle = std::uintptr_t;

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The fields of SCROLLINFO that tell one scroll state from another.
struct ScrollInfo {
    std::uint32_t mask = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::uint32_t page = 0;
    std::int32_t position = 0;

    friend bool operator==(const ScrollInfo&, const ScrollInfo&) = default;
};

// A message seen by a hook. The hook procedure copies MSG or CWPSTRUCT in; for
// SBM_SETSCROLLINFO it also copies the SCROLLINFO that lParam points at. The get-message hook
// copies window, message and parameters back, since the tracker may turn the message into
// WM_NULL.
struct HookMessage {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    std::optional<ScrollInfo> scrollInfo;
};

// Window message and event numbers the tracker acts on (values of the platform).
namespace wm {
inline constexpr std::uint32_t kNull = 0x0000;
inline constexpr std::uint32_t kDestroy = 0x0002;
inline constexpr std::uint32_t kSetFocus = 0x0007;
inline constexpr std::uint32_t kWindowPosChanging = 0x0046;
inline constexpr std::uint32_t kWindowPosChanged = 0x0047;
inline constexpr std::uint32_t kKeyFirst = 0x0100;
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kKeyUp = 0x0101;
inline constexpr std::uint32_t kSysKeyDown = 0x0104;
inline constexpr std::uint32_t kSysKeyUp = 0x0105;
inline constexpr std::uint32_t kKeyLast = 0x0109;
inline constexpr std::uint32_t kHScroll = 0x0114;
inline constexpr std::uint32_t kVScroll = 0x0115;
inline constexpr std::uint32_t kMouseMove = 0x0200;
inline constexpr std::uint32_t kSbmSetPos = 0x00E0;
inline constexpr std::uint32_t kSbmSetRange = 0x00E2;
inline constexpr std::uint32_t kSbmSetRangeRedraw = 0x00E6;
inline constexpr std::uint32_t kSbmSetScrollInfo = 0x00E9;
}  // namespace wm

namespace win_event {
inline constexpr std::uint32_t kObjectFocus = 0x8005;
}

// HC_NOREMOVE: a keyboard hook call for a message only peeked at.
inline constexpr int kHookCodeNoRemove = 3;

// Window classes of Excel.
namespace window_class {
inline constexpr std::u16string_view kMain = u"XLMAIN";
inline constexpr std::u16string_view kGrid = u"EXCEL7";
inline constexpr std::u16string_view kScrollBar = u"NUIScrollbar";
inline constexpr std::u16string_view kRibbon = u"NetUIHWND";
}  // namespace window_class

class IWindowSystem {
  public:
    virtual ~IWindowSystem() = default;

    virtual WindowHandle ForegroundWindow() const = 0;
    // The window with the keyboard focus on this thread (GetFocus).
    virtual WindowHandle FocusWindow() const = 0;
    virtual std::u16string ClassName(WindowHandle window) const = 0;
    virtual WindowHandle Parent(WindowHandle window) const = 0;        // GetParent
    virtual WindowHandle Owner(WindowHandle window) const = 0;         // GW_OWNER
    virtual WindowHandle RootAncestor(WindowHandle window) const = 0;  // GA_ROOT
    virtual std::optional<ScreenPoint> CursorPosition() const = 0;
    virtual WindowHandle WindowFromPoint(ScreenPoint point) const = 0;
    virtual std::uint32_t ProcessOf(WindowHandle window) const = 0;
    virtual std::uint32_t CurrentProcess() const = 0;
    virtual void SetFocus(WindowHandle window) = 0;
};

}  // namespace gridmate
