// The windows of the simulated Excel, with Excel's classes: a main window "XLMAIN" holding the
// desk "XLDESK", which holds one worksheet grid "EXCEL7". The add-in finds and hooks Excel through
// these classes. For now the grid paints nothing; its window procedure is where a visible grid
// will go, apart from the code that drives the add-in.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

namespace xlsim::host {

class ExcelWindows {
  public:
    // Creates the three windows on the calling thread, shown or hidden; null when one cannot be
    // made (the error is in GetLastError).
    static std::unique_ptr<ExcelWindows> Create(std::wstring_view title, bool visible);
    ~ExcelWindows();
    ExcelWindows(const ExcelWindows&) = delete;
    ExcelWindows& operator=(const ExcelWindows&) = delete;

    HWND Main() const { return main_; }
    HWND Desk() const { return desk_; }
    HWND Grid() const { return grid_; }
    // What a click into the grid does: the main window comes to the front and is activated, then
    // the grid takes the keyboard focus. The main window's focus message is sent even when it
    // already had the focus, as a fresh activation sends it.
    void Activate() const;

  private:
    ExcelWindows() = default;

    HWND main_ = nullptr;  // owned; its children go with it
    HWND desk_ = nullptr;
    HWND grid_ = nullptr;
};

}  // namespace xlsim::host
