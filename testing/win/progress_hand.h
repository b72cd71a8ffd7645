// The user's hand on the progress window of a long operation, for tests under Wine. The operation
// runs on Excel's thread, so a second thread watches for the window and presses its Cancel.
//
//   CancelHand hand;                  // from Excel's thread, before the operation starts
//   ... the operation ...             // the hand presses Cancel as soon as the window shows
//   hand.Stop();
//   hand.Pressed();                   // the progress window it pressed Cancel on, or null
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

namespace gridmate::testing {

// The visible progress window ("Progress") of another thread of this process than excelThread, or
// null. Found without a message to any window: Excel's thread is busy and would answer none.
HWND VisibleProgressWindow(DWORD excelThread);

class CancelHand {
  public:
    CancelHand();  // on Excel's thread
    ~CancelHand() { Stop(); }
    CancelHand(const CancelHand&) = delete;
    CancelHand& operator=(const CancelHand&) = delete;

    void Stop();
    HWND Pressed() const { return pressed_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<HWND> pressed_{nullptr};
    std::thread thread_;
};

}  // namespace gridmate::testing
