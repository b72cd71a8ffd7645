// The progress window on its own thread, with the module's template 377: hidden for the first
// 500 ms, the bar showing percentages or texts, Cancel setting the flag the work reads, and Stop
// returning only once the thread has ended, even when it stalls or waits for its creator. Every
// test counts the process's threads and handles before and after: nothing may be left behind.
#include "ui/progress_dialog.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "ui/text_progress.h"

namespace gridmate::ui {
namespace {

constexpr int kBar = 1012;

int ThreadCount() {
    const win::UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
         more = Thread32Next(snapshot.Get(), &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    return count;
}

// The kernel handles the process holds. Wine answers GetProcessHandleCount with 0, so the handle
// values are probed instead (they are multiples of 4 from 4 up).
DWORD HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) {
        return count;
    }
    for (ULONG_PTR value = 4; value < 0x4000; value += 4) {
        DWORD flags = 0;
        count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    }
    return count;
}

// Waits (up to a limit) for a condition another thread makes true.
template <typename Condition>
bool Eventually(Condition condition, DWORD milliseconds = 3000) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() > end) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

class ProgressDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // What the system makes once per process for such a window (its first window on a thread,
        // a button pressed, a window hidden): before counting.
        CProgressDialog warmUp;
        warmUp.Start();
        warmUp.PostProgressText(1, u"warming up");
        PostMessageW(GetDlgItem(warmUp.Window(), IDCANCEL), BM_CLICK, 0, 0);
        ASSERT_TRUE(Eventually([&] { return warmUp.IsCancelled(); }));
        warmUp.Stop();
        Sleep(200);
        threads_ = ThreadCount();
        handles_ = HandleCount();
        ASSERT_GT(threads_, 0);
        ASSERT_GT(handles_, 0u);
    }
    void TearDown() override {
        // No thread or handle is left behind.
        EXPECT_TRUE(Eventually([&] { return ThreadCount() == threads_; }, 10000))
            << ThreadCount() << " threads, " << threads_ << " before";
        EXPECT_TRUE(Eventually([&] { return HandleCount() <= handles_; }, 10000))
            << HandleCount() << " handles, " << handles_ << " before";
    }
    int threads_ = 0;
    DWORD handles_ = 0;
};

TEST_F(ProgressDialogTest, TheWindowShowsOnlyAfterHalfASecond) {
    CProgressDialog progress;
    progress.Start();
    ASSERT_TRUE(progress.Started());
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_EQ(ThreadCount(), threads_ + 1);
    EXPECT_FALSE(IsWindowVisible(progress.Window()));
    EXPECT_TRUE(Eventually([&] { return IsWindowVisible(progress.Window()) != FALSE; }));
    EXPECT_TRUE(progress.WasShown());

    // The template: caption, bar and Cancel.
    wchar_t caption[32] = {};
    GetWindowTextW(progress.Window(), caption, 32);
    EXPECT_STREQ(caption, L"Progress");
    EXPECT_NE(GetDlgItem(progress.Window(), IDCANCEL), nullptr);
    progress.Stop();
    EXPECT_FALSE(progress.Started());
    EXPECT_EQ(progress.Window(), nullptr);
}

TEST_F(ProgressDialogTest, AnOperationShorterThanTheDelayNeverShowsIt) {
    CProgressDialog progress;
    progress.Start();
    for (int percent = 0; percent <= 100; percent += 10) {
        progress.PostProgress(percent);
    }
    Sleep(100);
    progress.Stop();
    EXPECT_FALSE(progress.WasShown());
}

TEST_F(ProgressDialogTest, TheBarShowsTheTextOrThePercentage) {
    CProgressDialog progress;
    progress.Start();
    const CTextProgressCtrl bar(GetDlgItem(progress.Window(), kBar));
    // (post, what the bar shows afterwards)
    const struct {
        int percent;
        const char16_t* text;  // null: PostProgress
        const wchar_t* shown;
    } cases[] = {
        {40, nullptr, L"40%"}, {45, u"12 of 30", L"12 of 30"}, {50, u"15 of 30", L"15 of 30"},
        {60, nullptr, L"60%"}, {150, nullptr, L"100%"},
    };
    for (const auto& step : cases) {
        if (step.text != nullptr) {
            progress.PostProgressText(step.percent, step.text);
        } else {
            progress.PostProgress(step.percent);
        }
        EXPECT_TRUE(Eventually([&] { return bar.DisplayText() == step.shown; }))
            << "shows " << std::string(bar.DisplayText().begin(), bar.DisplayText().end());
    }
    progress.Stop();
}

TEST_F(ProgressDialogTest, CancelSetsTheFlagTheWorkReads) {
    CProgressDialog progress;
    progress.Start();
    EXPECT_FALSE(progress.IsCancelled());
    // The user presses Cancel in the window of the other thread.
    PostMessageW(GetDlgItem(progress.Window(), IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(Eventually([&] { return progress.IsCancelled(); }));
    EXPECT_FALSE(IsWindowVisible(progress.Window()));
    // The work goes on posting until it reads the flag; nothing is lost or kept.
    progress.PostProgressText(70, u"still posting");
    progress.Stop();
}

TEST_F(ProgressDialogTest, PostsBeforeStartOrAfterStopAreDropped) {
    CProgressDialog progress;
    progress.PostProgress(10);
    progress.PostProgressText(20, u"not started");
    progress.Stop();  // never started: nothing to do
    EXPECT_FALSE(progress.Started());
    progress.Start();
    progress.Stop();
    progress.PostProgressText(30, u"stopped");
    EXPECT_FALSE(progress.IsCancelled());
}

// What the progress thread does when its message hook sees kStall: sleeps for a while, or sends a
// message to a window of the test's thread, which is inside Stop by then, and waits for the
// answer (as the system does when the hidden progress window's activation moves to Excel).
constexpr UINT kStall = WM_APP + 7;
constexpr UINT kAsk = WM_APP + 8;
std::atomic<HWND> askedWindow{nullptr};  // null: sleep
std::atomic<int> answers{0};

LRESULT CALLBACK StallingHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg != nullptr && msg->message == kStall) {
        if (const HWND window = askedWindow) {
            SendMessageW(window, kAsk, 0, 0);
        } else {
            Sleep(1500);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK AskedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAsk) {
        ++answers;
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ProgressDialogTest, StopReturnsOnlyOnceTheThreadHasEndedAndAnswersItMeanwhile) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = &AskedWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ProgressDialogTestAsked";
    ASSERT_NE(RegisterClassW(&cls), 0);
    const HWND asked = CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, cls.hInstance, nullptr);
    ASSERT_NE(asked, nullptr);
    for (const HWND ask : {HWND{nullptr}, asked}) {
        // (no SCOPED_TRACE: on Windows it starts a thread of GoogleTest's own)
        const char* what = ask != nullptr ? "the worker waits for the caller" : "the worker sleeps";
        askedWindow = ask;
        answers = 0;
        CProgressDialog progress;
        progress.Start();
        const HHOOK hook =
            SetWindowsHookExW(WH_GETMESSAGE, &StallingHook, nullptr, progress.ThreadId());
        ASSERT_NE(hook, nullptr);
        const win::UniqueKernelHandle thread(OpenThread(SYNCHRONIZE, FALSE, progress.ThreadId()));
        ASSERT_TRUE(thread);
        PostThreadMessageW(progress.ThreadId(), kStall, 0, 0);
        Sleep(100);  // the worker is in the hook now
        progress.PostProgressText(50, u"queued behind the stall");

        progress.Stop();
        EXPECT_EQ(WaitForSingleObject(thread.Get(), 0), WAIT_OBJECT_0) << what;
        EXPECT_EQ(ThreadCount(), threads_) << what;
        EXPECT_EQ(answers.load(), ask != nullptr ? 1 : 0) << what;
        UnhookWindowsHookEx(hook);
    }
    DestroyWindow(asked);
    UnregisterClassW(cls.lpszClassName, cls.hInstance);
}

}  // namespace
}  // namespace gridmate::ui
