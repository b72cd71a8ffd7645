#include "ui/progress_dialog.h"

#include <atomic>
#include <utility>

#include "gridmate/core/automation/win/this_module.h"
#include "ui/dialog.h"
#include "ui/dialog_base.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/text_progress.h"

namespace gridmate::ui {

constexpr int kBar = 1012;

struct CProgressDialog::Shared {
    HMODULE module = nullptr;
    int templateId = 0;
    std::atomic<bool> cancelled{false};
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> delayPassed{false};
    std::atomic<bool> everShown{false};
    std::atomic<bool> hiddenByCaller{false};
    std::atomic<bool> stopping{false};  // set before Stop posts WM_QUIT
    ULONGLONG started = 0;              // GetTickCount64 when Start was called
    win::UniqueKernelHandle ready;      // set once the thread has its queue (and window, if any)
};

namespace {

using Shared = CProgressDialog::Shared;

// The window, on the worker thread. Cancel hides it (as a modeless dialog's Cancel does); it is
// destroyed when the thread ends, so that progress posted to it is never lost with it.
class ProgressWindow final : public CDialog {
  public:
    explicit ProgressWindow(Shared& shared)
        : CDialog(shared.templateId, shared.module), shared_(shared) {}

    void OnProgress(WPARAM percent, LPARAM text) {
        const std::unique_ptr<std::u16string> owned(reinterpret_cast<std::u16string*>(text));
        if (hwnd_ == nullptr) {
            return;
        }
        const CTextProgressCtrl bar = Control<CTextProgressCtrl>(kBar);
        bar.SetPosition(static_cast<int>(percent));
        if (owned) {
            bar.SetDisplayText(std::wstring(owned->begin(), owned->end()));
        } else {
            bar.ShowPercent();
        }
    }

  protected:
    bool OnInitDialog() override {
        SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const CTextProgressCtrl bar = Control<CTextProgressCtrl>(kBar);
        bar.Attach();
        bar.SetRange(0, 100);
        bar.SetPosition(0);
        const UINT dpi = WindowDpi(hwnd_);
        const auto load = [&](int metricX, int metricY) {
            return UniqueIcon(static_cast<HICON>(LoadImageW(
                Module(), MAKEINTRESOURCEW(kToolWindowIcon), IMAGE_ICON,
                GetSystemMetricsForDpi(metricX, dpi), GetSystemMetricsForDpi(metricY, dpi), 0)));
        };
        bigIcon_ = load(SM_CXICON, SM_CYICON);
        smallIcon_ = load(SM_CXSMICON, SM_CYSMICON);
        Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.Get()));
        Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));
        // The delay counts from Start: making the thread and the window is part of it.
        const ULONGLONG elapsed = GetTickCount64() - shared_.started;
        SetTimer(hwnd_, kShowTimer,
                 elapsed < kShowDelayMs ? static_cast<UINT>(kShowDelayMs - elapsed) : 1, nullptr);
        return true;
    }

    void OnTimer(UINT_PTR id) override {
        if (id != kShowTimer) {
            return;
        }
        KillTimer(hwnd_, kShowTimer);
        shared_.delayPassed = true;
        if (!shared_.hiddenByCaller && !shared_.cancelled) {
            shared_.everShown = true;
            // On top, but not active: the keyboard stays where the user left it, and Excel stays
            // the active program while it works (an active window of this thread made every cell
            // write of a Replace All several times slower).
            SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
    }

    void OnCancel() override {
        shared_.cancelled = true;
        ShowWindow(hwnd_, SW_HIDE);
    }
    void OnOK() override {}  // no OK button: Enter does nothing

    std::optional<INT_PTR> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kProgressMessage) {
            OnProgress(wParam, lParam);
            return TRUE;
        }
        return std::nullopt;
    }

  private:
    static constexpr UINT_PTR kShowTimer = CProgressDialog::kShowTimer;
    static constexpr UINT kShowDelayMs = CProgressDialog::kShowDelayMs;
    static constexpr UINT kProgressMessage = CProgressDialog::kProgressMessage;

    Shared& shared_;
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
};

// Waits for handle, answering the messages other threads send to this one meanwhile (posted
// messages stay queued). WAIT_OBJECT_0, or WAIT_TIMEOUT / WAIT_FAILED.
DWORD WaitAnsweringSentMessages(HANDLE handle, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            left = now >= end ? 0 : static_cast<DWORD>(end - now);
        }
        const DWORD result = MsgWaitForMultipleObjectsEx(1, &handle, left, QS_SENDMESSAGE, 0);
        if (result != WAIT_OBJECT_0 + 1) {
            return result;
        }
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers them
    }
}

// Frees the texts of the progress messages still queued for the thread or its window.
void DrainProgress() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, CProgressDialog::kProgressMessage,
                        CProgressDialog::kProgressMessage, PM_REMOVE)) {
        delete reinterpret_cast<std::u16string*>(msg.lParam);
    }
}

DWORD WINAPI Worker(void* parameter) {
    const std::shared_ptr<Shared> shared = [&] {
        const std::unique_ptr<std::shared_ptr<Shared>> handed(
            static_cast<std::shared_ptr<Shared>*>(parameter));
        return *handed;
    }();
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue

    DWORD exitCode = 0;
    {
        ProgressWindow window(*shared);
        if (!window.Create(nullptr)) {
            exitCode = 2;
            SetEvent(shared->ready.Get());
        } else {
            shared->window = window.Handle();
            SetEvent(shared->ready.Get());
            // A Stop whose WM_QUIT came before this thread had a queue is seen here.
            while (!shared->stopping && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                if (msg.hwnd == nullptr && msg.message == CProgressDialog::kProgressMessage) {
                    window.OnProgress(msg.wParam, msg.lParam);
                    continue;
                }
                if (IsDialogMessageW(window.Handle(), &msg)) {
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            shared->window = nullptr;
        }
        DrainProgress();
    }  // the window goes here
    DrainProgress();
    return exitCode;
}

}  // namespace

CProgressDialog::CProgressDialog(HMODULE module, int templateId)
    : module_(module != nullptr ? module : win::ThisModule()),
      templateId_(templateId),
      shared_(std::make_shared<Shared>()) {
    shared_->module = module_;
    shared_->templateId = templateId_;
}

CProgressDialog::~CProgressDialog() {
    Stop();
}

void CProgressDialog::Start() {
    if (thread_) {
        return;
    }
    shared_->started = GetTickCount64();
    shared_->ready.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!shared_->ready) {
        return;
    }
    auto* handed = new std::shared_ptr<Shared>(shared_);
    thread_.Reset(CreateThread(nullptr, 0, &Worker, handed, 0, &threadId_));
    if (!thread_) {
        delete handed;
        threadId_ = 0;
        return;
    }
    // Posts need the thread's queue; a thread that does not come up in time gets none.
    WaitAnsweringSentMessages(shared_->ready.Get(), kStartWaitMs);
}

bool CProgressDialog::Post(int percent, std::u16string* text) {
    std::unique_ptr<std::u16string> owned(text);
    if (!thread_) {
        return false;
    }
    const auto wParam = static_cast<WPARAM>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    const auto lParam = reinterpret_cast<LPARAM>(owned.get());
    // To the window while it exists, so that a modal loop on the thread (the user moving the
    // window) still delivers it; to the thread before that.
    const HWND window = shared_->window;
    const bool posted =
        window != nullptr
            ? PostMessageW(window, kProgressMessage, wParam, lParam) != FALSE
            : PostThreadMessageW(threadId_, kProgressMessage, wParam, lParam) != FALSE;
    if (posted) {
        owned.release();  // the thread frees it
    }
    return posted;
}

void CProgressDialog::PostProgress(int percent) {
    Post(percent, nullptr);
}

void CProgressDialog::PostProgressText(int percent, const std::u16string& text) {
    if (thread_) {
        Post(percent, new std::u16string(text));
    }
}

bool CProgressDialog::IsCancelled() const {
    return shared_->cancelled;
}

void CProgressDialog::Hide() {
    shared_->hiddenByCaller = true;
    if (const HWND window = shared_->window) {
        ShowWindowAsync(window, SW_HIDE);  // never waits for the thread
    }
}

void CProgressDialog::Show() {
    shared_->hiddenByCaller = false;
    const HWND window = shared_->window;
    if (window != nullptr && shared_->delayPassed && !shared_->cancelled) {
        shared_->everShown = true;
        ShowWindowAsync(window, SW_SHOWNA);
    }
}

HWND CProgressDialog::Window() const {
    return shared_->window;
}

bool CProgressDialog::WasShown() const {
    return shared_->everShown;
}

void CProgressDialog::Stop() {
    if (!thread_) {
        return;
    }
    shared_->stopping = true;
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitAnsweringSentMessages(thread_.Get(), INFINITE);
    thread_.Reset();
    threadId_ = 0;
}

}  // namespace gridmate::ui
