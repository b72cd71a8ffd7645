#include "gridmate/core/tracking/win/window_hooks.h"

#include <functional>
#include <map>

#include "gridmate/core/automation/win/this_module.h"

namespace gridmate::win {
namespace {

// The tracker of the installed hooks; null while none are installed. Hooks and timers run on
// Excel's thread only.
CWindowTracker* g_tracker = nullptr;
int g_installed = 0;

// The live UI timers of the thread, by id, with the Win32UiTimer that armed each.
std::map<UINT_PTR, Win32UiTimer*>& LiveTimers() {
    static std::map<UINT_PTR, Win32UiTimer*> timers;
    return timers;
}

constexpr DWORD kWinEventFirst = EVENT_OBJECT_CREATE;         // 0x8000
constexpr DWORD kWinEventLast = EVENT_OBJECT_LOCATIONCHANGE;  // 0x800B

// The SCROLLINFO behind lParam is read only for sent messages, whose pointer the sender keeps
// valid for the call; a posted message could carry anything.
HookMessage FromFields(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool sent) {
    HookMessage hook;
    hook.window = ToHandle(window);
    hook.message = message;
    hook.wParam = wParam;
    hook.lParam = lParam;
    if (sent && message == SBM_SETSCROLLINFO && lParam != 0) {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        hook.scrollInfo = ScrollInfo{info->fMask, info->nMin, info->nMax, info->nPage, info->nPos};
    }
    return hook;
}

LRESULT CALLBACK GetMessageProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE && g_tracker != nullptr && lParam != 0) {
        auto* msg = reinterpret_cast<MSG*>(lParam);
        try {
            HookMessage hook = FromFields(msg->hwnd, msg->message, msg->wParam, msg->lParam, false);
            const bool taken = g_tracker->OnGetMessage(hook);
            // A message the add-in took comes back as WM_NULL: the caller of GetMessage gets that
            // in its place, whether or not the next hooks are asked.
            msg->hwnd = ToHwnd(hook.window);
            msg->message = hook.message;
            msg->wParam = hook.wParam;
            msg->lParam = hook.lParam;
            if (taken) {
                return 0;  // a shortcut took the key: no other hook sees it either
            }
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CallWndProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_tracker != nullptr && lParam != 0) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        try {
            g_tracker->OnCallWndProc(
                FromFields(sent->hwnd, sent->message, sent->wParam, sent->lParam, true));
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && g_tracker != nullptr) {
        try {
            if (g_tracker->OnKeyboard(code, wParam, lParam)) {
                return 1;  // the completer took the key
            }
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK WinEventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG, LONG, DWORD, DWORD) {
    if (g_tracker == nullptr) {
        return;
    }
    try {
        g_tracker->OnWinEvent(event, ToHandle(window));
    } catch (...) {
    }
}

void CALLBACK UiTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    const std::function<void()> handler = Win32UiTimer::HandlerOf(id);
    if (!handler) {
        KillTimer(nullptr, id);
        return;
    }
    try {
        handler();
    } catch (...) {
        KillTimer(nullptr, id);
    }
}

}  // namespace

// ---- Win32WindowSystem ------------------------------------------------------------------------

WindowHandle Win32WindowSystem::ForegroundWindow() const {
    return ToHandle(GetForegroundWindow());
}

WindowHandle Win32WindowSystem::FocusWindow() const {
    return ToHandle(GetFocus());
}

std::u16string Win32WindowSystem::ClassName(WindowHandle window) const {
    wchar_t name[256];
    const int length = window != 0 ? GetClassNameW(ToHwnd(window), name, 256) : 0;
    return std::u16string(reinterpret_cast<const char16_t*>(name),
                          static_cast<std::size_t>(length > 0 ? length : 0));
}

WindowHandle Win32WindowSystem::Parent(WindowHandle window) const {
    return ToHandle(GetParent(ToHwnd(window)));
}

WindowHandle Win32WindowSystem::Owner(WindowHandle window) const {
    return ToHandle(GetWindow(ToHwnd(window), GW_OWNER));
}

WindowHandle Win32WindowSystem::RootAncestor(WindowHandle window) const {
    return ToHandle(GetAncestor(ToHwnd(window), GA_ROOT));
}

std::optional<ScreenPoint> Win32WindowSystem::CursorPosition() const {
    POINT point;
    if (!GetCursorPos(&point)) {
        return std::nullopt;
    }
    return ScreenPoint{point.x, point.y};
}

WindowHandle Win32WindowSystem::WindowFromPoint(ScreenPoint point) const {
    return ToHandle(::WindowFromPoint(POINT{point.x, point.y}));
}

std::uint32_t Win32WindowSystem::ProcessOf(WindowHandle window) const {
    DWORD process = 0;
    GetWindowThreadProcessId(ToHwnd(window), &process);
    return process;
}

std::uint32_t Win32WindowSystem::CurrentProcess() const {
    return GetCurrentProcessId();
}

void Win32WindowSystem::SetFocus(WindowHandle window) {
    ::SetFocus(ToHwnd(window));
}

// ---- Win32UiTimer -----------------------------------------------------------------------------

Win32UiTimer::~Win32UiTimer() {
    auto& timers = LiveTimers();
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->second == this) {
            KillTimer(nullptr, it->first);
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

std::uintptr_t Win32UiTimer::Set(std::uintptr_t id, std::uint32_t milliseconds) {
    // Without a window, an id that names a live timer of this thread re-arms it; otherwise the
    // system makes a new one.
    const UINT_PTR armed = SetTimer(nullptr, id, milliseconds, &UiTimerProc);
    if (armed != 0) {
        LiveTimers()[armed] = this;
    }
    return armed;
}

void Win32UiTimer::Kill(std::uintptr_t id) {
    KillTimer(nullptr, id);
    LiveTimers().erase(id);
}

std::function<void()> Win32UiTimer::HandlerOf(std::uintptr_t id) {
    const auto& timers = LiveTimers();
    const auto it = timers.find(id);
    return it != timers.end() ? it->second->handler_ : std::function<void()>();
}

// ---- Win32ThreadHooks -------------------------------------------------------------------------

bool Win32ThreadHooks::Install(CWindowTracker& tracker) {
    Remove();
    const DWORD thread = GetCurrentThreadId();
    // Module of the procedures: required by the system for thread hooks of a DLL.
    HMODULE module = win::ThisModule();
    // Each hook on its own: the ones the system refuses are left out, the others still serve.
    winEvent_.Reset(installers_.winEventHook(kWinEventFirst, kWinEventLast, nullptr, &WinEventProc,
                                             0, 0, WINEVENT_OUTOFCONTEXT));
    getMessage_.Reset(installers_.windowsHook(WH_GETMESSAGE, &GetMessageProc, module, thread));
    callWndProc_.Reset(installers_.windowsHook(WH_CALLWNDPROC, &CallWndProc, module, thread));
    keyboard_.Reset(installers_.windowsHook(WH_KEYBOARD, &KeyboardProc, module, thread));
    installed_ = Count();
    if (installed_ == 0) {
        return false;
    }
    g_installed += installed_;
    g_tracker = &tracker;
    return true;
}

void Win32ThreadHooks::Remove() {
    if (installed_ != 0) {
        g_installed -= installed_;
        installed_ = 0;
        g_tracker = nullptr;
    }
    winEvent_.Reset();
    getMessage_.Reset();
    callWndProc_.Reset();
    keyboard_.Reset();
}

int Win32ThreadHooks::Count() const {
    return (winEvent_ ? 1 : 0) + (getMessage_ ? 1 : 0) + (callWndProc_ ? 1 : 0) +
           (keyboard_ ? 1 : 0);
}

int Win32ThreadHooks::InstalledCount() {
    return g_installed;
}

}  // namespace gridmate::win
