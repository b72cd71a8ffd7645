/*
 * Presses Cancel on a progress window from a helper thread while the thread passed as excelThread
 * is busy with the operation. VisibleProgressWindow walks the top-level windows through
 * FindProgress and takes the first match. CancelHand's constructor starts a thread that polls for
 * that window, posts a click to its Cancel button, records the window and ends. Stop ends any
 * polling that is still running and joins, so Pressed is final afterwards.
 */
#include "testing/win/progress_hand.h"

#include <string_view>

namespace gridmate::testing {
namespace {

struct ProgressSearch {
    DWORD excelThread = 0;
    HWND found = nullptr;
};

BOOL CALLBACK FindProgress(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ProgressSearch*>(data);
    DWORD process = 0;
    // The window's own thread and process both come from this one call; both are needed to keep to
    // this process and skip excelThread's windows.
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || thread == search->excelThread ||
        !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t text[32] = {};
    InternalGetWindowText(window, text, 32);  // the stored text, without asking the window
    if (std::wstring_view(text) == L"Progress") {
        search->found = window;
        // Returning FALSE ends EnumWindows early, so the first matching window is the one
        // reported.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND VisibleProgressWindow(DWORD excelThread) {
    ProgressSearch search{excelThread, nullptr};
    EnumWindows(&FindProgress, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

CancelHand::CancelHand() {
    const DWORD excelThread = GetCurrentThreadId();
    // The id is read here, on the constructing thread, because GetCurrentThreadId inside the
    // lambda would give the watcher's own thread.
    thread_ = std::thread([this, excelThread] {
        while (!stop_) {
            if (const HWND progress = VisibleProgressWindow(excelThread)) {
                // The click is posted, not sent, so the watcher does not wait on the busy thread;
                // pressed_ is set once the click is queued, not once it is handled.
                PostMessageW(GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0);
                pressed_ = progress;
                return;
            }
            // Polls about every 5 ms until the window shows or stop_ is set.
            Sleep(5);
        }
    });
}

void CancelHand::Stop() {
    // stop_ is set before the join so a thread still polling leaves its loop; after a join,
    // joinable is false, so a second Stop from the destructor does nothing.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace gridmate::testing
