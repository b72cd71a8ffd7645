// HostDriver: drives the visible host the way a user does, for tests of windows and for the demo's
// tour. Every action goes through the window messages a user's hand makes (mouse buttons on the
// grid and the ribbon strip, wheel notches, key presses, characters), posted to the thread's
// queue and run by Pump(), so the add-in's hooks see them as in Excel. Readers give back what a
// test checks: cell texts, the selection, a window's rectangle, the painted rectangle of a cell
// and the pixels on the screen.
//
//   HostDriver driver(visible);
//   driver.Select(u"B2:C4");                 // press on B2, drag to C4, release
//   driver.ClickRibbon(L"Veltrum_Previous"); // a click on the strip's button
//   driver.Wheel(-2);                        // two notches down
//   driver.SelectionAddress();               // "Summary!$B$2:$C$4"
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xlsim/win/visible_host.h"

namespace xlsim::host {

// Pixels of a part of the screen, 0x00RRGGBB, row by row from the top.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    // Writes a 24-bit BMP file; false when it cannot be written.
    bool SaveBmp(const std::wstring& path) const;
};

class HostDriver {
  public:
    explicit HostDriver(VisibleHost& host) : host_(host) {}

    // Runs the thread's messages (timers and hooks included) for a while, as Excel's loop does,
    // counting the ticks of thread timers (SetTimer without a window, with a procedure). The host
    // arms none of its own (its timers belong to its windows), so under the host these are the
    // add-in's: its UI timer.
    void Pump(DWORD milliseconds);
    int TimerTicks() const { return timerTicks_; }
    void ResetTimerTicks() { timerTicks_ = 0; }

    // The ribbon: a click on a control of the strip by id (it is brought into view by selecting
    // its tab); a control inside a menu runs as if chosen from its open menu; an id of a dynamic
    // menu's item runs that item. False when the strip has no such enabled control.
    bool ClickRibbon(std::wstring_view id);

    // The grid of the window in front.
    // Selects an address of the active sheet as a user does: press on the first cell of each
    // area (Ctrl held for the second and later ones), drag to its last, release.
    bool Select(std::u16string_view address);
    void ClickCell(std::int32_t row, std::int32_t column, bool control = false, bool shift = false);
    void Wheel(int notches);  // positive: up
    // A key press with modifiers held (VK_CONTROL, VK_SHIFT), as the keyboard sends it.
    void Key(UINT virtualKey, bool control = false, bool shift = false);
    void Type(std::wstring_view text);  // characters to the window with the focus
    bool ClickTab(std::u16string_view sheetName, bool doubleClick = false);
    // Renames a sheet through its tab: double-click, type the name, Enter.
    bool RenameSheet(std::u16string_view sheetName, std::wstring_view newName);
    // Types into a control of a dialog (its text replaced), as a user typing there.
    bool TypeInto(HWND dialog, int controlId, std::wstring_view text);
    // A click in the middle of a window (a button: the close box of a task pane).
    void ClickWindow(HWND window);

    // Readers.
    std::u16string CellText(std::u16string_view address) const;  // displayed text, active sheet
    std::u16string SelectionAddress() const;                     // "Sheet!$A$1:$B$2,..."
    static RECT WindowRect(HWND window);
    // The painted rectangle of a cell on the screen (right and bottom exclusive).
    RECT CellScreenRect(std::int32_t row, std::int32_t column) const;
    // The part of the rectangle that is on the screen.
    static Screenshot Capture(const RECT& screen);
    static Screenshot CaptureWindow(HWND window) { return Capture(WindowRect(window)); }

    GridView* View() const;
    ExcelWindows* Active() const { return host_.Active(); }

  private:
    void PostMouse(HWND window, UINT message, POINT client, WPARAM keys);

    VisibleHost& host_;
    int timerTicks_ = 0;
};

}  // namespace xlsim::host
