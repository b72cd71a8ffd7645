// The Win32 side of window tracking: the window system, the UI timer and the thread hooks of
// Excel's thread. Each procedure copies the plain fields of its message into a HookMessage and
// hands it to the CWindowTracker; every decision is made there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/core/tracking/thread_hooks.h"
#include "gridmate/core/tracking/ui_update.h"
#include "gridmate/core/tracking/window_system.h"
#include "gridmate/core/tracking/window_tracker.h"

namespace gridmate::win {

inline HWND ToHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}
inline WindowHandle ToHandle(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

class Win32WindowSystem final : public IWindowSystem {
  public:
    WindowHandle ForegroundWindow() const override;
    WindowHandle FocusWindow() const override;
    std::u16string ClassName(WindowHandle window) const override;
    WindowHandle Parent(WindowHandle window) const override;
    WindowHandle Owner(WindowHandle window) const override;
    WindowHandle RootAncestor(WindowHandle window) const override;
    std::optional<ScreenPoint> CursorPosition() const override;
    WindowHandle WindowFromPoint(ScreenPoint point) const override;
    std::uint32_t ProcessOf(WindowHandle window) const override;
    std::uint32_t CurrentProcess() const override;
    void SetFocus(WindowHandle window) override;
};

// Thread timers without a window. Their procedure finds, by the timer's id, the Win32UiTimer
// that armed it and calls its handler; a tick of a timer with none is killed. Nothing else is
// needed: the timer works whether or not the thread hooks are in place.
class Win32UiTimer final : public IUiTimer {
  public:
    Win32UiTimer() = default;
    Win32UiTimer(const Win32UiTimer&) = delete;
    Win32UiTimer& operator=(const Win32UiTimer&) = delete;
    ~Win32UiTimer() override;  // kills every timer it armed, so no tick outlives it

    void SetHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    std::uintptr_t Set(std::uintptr_t id, std::uint32_t milliseconds) override;
    void Kill(std::uintptr_t id) override;

    // The timer procedure's side: the handler of the timer that armed id, when it has one.
    static std::function<void()> HandlerOf(std::uintptr_t id);

  private:
    std::function<void()> handler_;
};

// The system calls that put the hooks in place, as SetWindowsHookExW and SetWinEventHook take
// them. The add-in uses the system's own; tests pass calls that refuse some hooks.
struct HookInstallers {
    std::function<HHOOK(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread)> windowsHook =
        &SetWindowsHookExW;
    std::function<HWINEVENTHOOK(DWORD first, DWORD last, HMODULE module, WINEVENTPROC procedure,
                                DWORD process, DWORD thread, DWORD flags)>
        winEventHook = &SetWinEventHook;
};

// The WinEvent hook (events 0x8000 to 0x800B, all processes, out of context) and the
// get-message, call-window-procedure and keyboard hooks of the calling thread. Each is installed
// on its own: one the system refuses is left out and the others work. One set per process: the
// procedures find their tracker in a module-wide pointer.
class Win32ThreadHooks final : public IThreadHooks {
  public:
    explicit Win32ThreadHooks(HookInstallers installers = {})
        : installers_(std::move(installers)) {}
    Win32ThreadHooks(const Win32ThreadHooks&) = delete;
    Win32ThreadHooks& operator=(const Win32ThreadHooks&) = delete;
    ~Win32ThreadHooks() override { Remove(); }

    bool Install(CWindowTracker& tracker) override;
    void Remove() override;

    // How many hooks of ours are installed in the process (0 to 4), for tests.
    static int InstalledCount();

  private:
    int Count() const;

    HookInstallers installers_;
    UniqueWinEventHook winEvent_;
    UniqueHook getMessage_;
    UniqueHook callWndProc_;
    UniqueHook keyboard_;
    int installed_ = 0;  // our share of the module-wide count
};

}  // namespace gridmate::win
