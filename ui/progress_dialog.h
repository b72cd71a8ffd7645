// CProgressDialog: the progress window of long operations. The operation runs on Excel's thread,
// which then pumps no messages, so the window lives on a thread of its own: it shows a text
// progress bar and Cancel, and appears only when the operation lasts longer than half a second.
// The working code only posts to it (never waits for it) and reads its cancel flag.
//
//   CProgressDialog progress;            // no thread, no window yet
//   progress.Start();                     // the thread, its window hidden for 500 ms
//   ... progress.PostProgress(percent); if (progress.IsCancelled()) break; ...
//   progress.Stop();                      // or the destructor
//
// Stop asks the thread to end and waits until it has ended, answering meanwhile the messages other
// threads send to the caller's thread (the progress window hiding moves the activation to a
// window of Excel's thread, which the system tells with sent messages); posted messages, the
// user's input among them, stay queued. No progress thread outlives its object.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::ui {

class CProgressDialog final : public IProgressSink {
  public:
    // The message that carries progress: wParam the percentage, lParam null or a text
    // (std::u16string*, owned by the receiver once posted).
    static constexpr UINT kProgressMessage = WM_USER + 2;
    static constexpr UINT_PTR kShowTimer = 100;
    static constexpr UINT kShowDelayMs = 500;
    // How long Start waits for the thread's queue and window.
    static constexpr DWORD kStartWaitMs = 1000;

    // The window is made from templateId of module (null: the module holding this code), with the
    // bar 1012, the static text 1167 and Cancel (2).
    explicit CProgressDialog(HMODULE module = nullptr, int templateId = 377);
    ~CProgressDialog() override;
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // IProgressSink
    void Start() override;
    void PostProgress(int percent) override;
    void PostProgressText(int percent, const std::u16string& text) override;
    bool IsCancelled() const override;
    void Hide() override;
    void Show() override;

    // Ends the thread and waits for it; harmless when it was never started.
    void Stop();

    bool Started() const { return static_cast<bool>(thread_); }
    DWORD ThreadId() const { return threadId_; }
    // The window while the thread has one; null before and after.
    HWND Window() const;
    // True once the window was shown (after the delay).
    bool WasShown() const;

    struct Shared;  // what the thread shares with the object

  private:
    bool Post(int percent, std::u16string* text);

    HMODULE module_;
    int templateId_;
    std::shared_ptr<Shared> shared_;
    win::UniqueKernelHandle thread_;
    DWORD threadId_ = 0;
};

}  // namespace gridmate::ui
