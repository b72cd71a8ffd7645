// The Win32 hooks and UI timer on a real window of this thread: what the get-message hook does
// with a key the add-in takes, and what keeps working when the system refuses hooks.
#include "gridmate/core/tracking/win/window_hooks.h"
#include "testing/win/message_pump.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gridmate/core/tracking/feature.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/core/tracking/window_registry.h"

namespace gridmate::win {
namespace {

using testing::PumpMessages;

// A grid window ("EXCEL7", so that the tracker follows its scrolls) whose procedure records the
// keys it receives.
class RecordingGrid {
  public:
    RecordingGrid() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"EXCEL7";
        RegisterClassW(&windowClass);  // fails harmlessly when already registered
        window_ = CreateWindowExW(0, L"EXCEL7", L"", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        keys().clear();
    }
    ~RecordingGrid() { DestroyWindow(window_); }
    RecordingGrid(const RecordingGrid&) = delete;
    RecordingGrid& operator=(const RecordingGrid&) = delete;

    HWND Get() const { return window_; }
    // The virtual keys of the WM_KEYDOWN messages the procedure received, in order.
    static std::vector<WPARAM>& keys() {
        static std::vector<WPARAM> received;
        return received;
    }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_KEYDOWN) {
            keys().push_back(wParam);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// Takes key-down 'K' as an additional shortcut; every other message goes on to Excel.
class ShortcutK final : public IFeatureEvents {
  public:
    bool OnShortcutMessage(const HookMessage& message) override {
        return message.message == WM_KEYDOWN && message.wParam == 'K';
    }
};

class CountingDialog final : public IToolDialog {
  public:
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

class NoExcel final : public IAddinHost {
  public:
    DispatchRef Application() const override { return {}; }
};

// A connected tracker on the Win32 window system and thread timers, as the add-in wires it.
class WindowHooksTest : public ::testing::Test {
  protected:
    WindowHooksTest() {
        features_.AddEvents(shortcut_);
        registry_.SetOwner(&host_);
        dialogs_.Add(&dialog_);
    }
    ~WindowHooksTest() override { registry_.SetOwner(nullptr); }

    void PostKeys() {
        PostMessageW(grid_.Get(), WM_KEYDOWN, 'K', 1);
        PostMessageW(grid_.Get(), WM_KEYDOWN, 'L', 1);
    }

    RecordingGrid grid_;
    ShortcutK shortcut_;
    FeatureSet features_;
    Win32WindowSystem windows_;
    Win32UiTimer timer_;
    NoExcel host_;
    CountingDialog dialog_;
    ToolDialogRegistry dialogs_;
    WindowRegistry registry_{windows_, features_};
    CUIUpdate uiUpdate_{timer_};
    CWindowTracker tracker_{registry_, uiUpdate_, dialogs_, windows_, features_};
};

TEST_F(WindowHooksTest, AKeyTheAddinTakesNeverReachesTheWindow) {
    Win32ThreadHooks hooks;
    ASSERT_TRUE(hooks.Install(tracker_));
    PostKeys();
    PumpMessages(100);
    EXPECT_EQ(RecordingGrid::keys(), std::vector<WPARAM>{'L'});

    // Without the hooks every key gets through.
    hooks.Remove();
    PostKeys();
    PumpMessages(100);
    EXPECT_EQ(RecordingGrid::keys(), (std::vector<WPARAM>{'L', 'K', 'L'}));
}

TEST_F(WindowHooksTest, TheUiTimerReachesTheTrackerWithoutHooks) {
    tracker_.OnCallWndProc(HookMessage{ToHandle(grid_.Get()), WM_VSCROLL, 0, 0, std::nullopt});
    EXPECT_EQ(dialog_.refreshes, 0);  // deferred
    PumpMessages(100);
    EXPECT_EQ(dialog_.refreshes, 1);
}

// Which hooks the system accepts; the refused ones are never installed.
struct Accepted {
    bool winEvent;
    bool getMessage;
    bool callWndProc;
    bool keyboard;
};

HookInstallers Refusing(Accepted accepted) {
    HookInstallers installers;
    installers.windowsHook = [accepted](int kind, HOOKPROC procedure, HINSTANCE module,
                                        DWORD thread) -> HHOOK {
        const bool accept = kind == WH_GETMESSAGE    ? accepted.getMessage
                            : kind == WH_CALLWNDPROC ? accepted.callWndProc
                            : kind == WH_KEYBOARD    ? accepted.keyboard
                                                     : true;
        return accept ? SetWindowsHookExW(kind, procedure, module, thread) : nullptr;
    };
    installers.winEventHook = [accepted](DWORD first, DWORD last, HMODULE module,
                                         WINEVENTPROC procedure, DWORD process, DWORD thread,
                                         DWORD flags) -> HWINEVENTHOOK {
        return accepted.winEvent
                   ? SetWinEventHook(first, last, module, procedure, process, thread, flags)
                   : nullptr;
    };
    return installers;
}

TEST_F(WindowHooksTest, AHookTheSystemRefusesIsLeftOutAndTheRestWork) {
    const Accepted cases[] = {
        {false, true, true, true}, {true, false, true, true},    {true, true, false, true},
        {true, true, true, false}, {false, false, false, false},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.winEvent << c.getMessage << c.callWndProc << c.keyboard);
        const int accepted = c.winEvent + c.getMessage + c.callWndProc + c.keyboard;
        Win32ThreadHooks hooks(Refusing(c));
        EXPECT_EQ(hooks.Install(tracker_), accepted > 0);
        EXPECT_EQ(Win32ThreadHooks::InstalledCount(), accepted);
        RecordingGrid::keys().clear();
        dialog_.refreshes = 0;

        // The get-message hook takes 'K'; the call-window-procedure hook follows the scroll.
        PostKeys();
        SendMessageW(grid_.Get(), WM_VSCROLL, SB_LINEDOWN, 0);
        PumpMessages(100);
        EXPECT_EQ(RecordingGrid::keys(),
                  c.getMessage ? std::vector<WPARAM>{'L'} : (std::vector<WPARAM>{'K', 'L'}));
        EXPECT_EQ(dialog_.refreshes, c.callWndProc ? 1 : 0);

        // The UI timer depends on none of them.
        tracker_.OnCallWndProc(HookMessage{ToHandle(grid_.Get()), WM_VSCROLL, 0, 0, std::nullopt});
        PumpMessages(100);
        EXPECT_EQ(dialog_.refreshes, c.callWndProc ? 2 : 1);

        hooks.Remove();
        EXPECT_EQ(Win32ThreadHooks::InstalledCount(), 0);
    }
}

}  // namespace
}  // namespace gridmate::win
