// CColourButton, the colour button kit: a push button that shows a colour and lets the user
// choose another. A click (or Space) opens a menu under it: the automatic entry, when the button
// has one (a label such as "Default" standing for a colour of the caller's), and an entry that
// opens the system's colour dialog. After the user changed the colour the parent hears
// WM_COMMAND with the button's id and kColourChanged.
//
// The button is made owner-drawn and subclassed, so it paints itself (a push button's face, the
// colour as a swatch, a drop-down arrow, the focus rectangle); the parent hands it its BN_CLICKED:
//
//   void OnCommand(int id, int code, HWND control) {
//       if (id == IDC_COLOUR && code == BN_CLICKED) colour_.Choose();
//   }
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gridmate/core/automation/win/window_subclass.h"

namespace gridmate::ui {

class CColourButton {
  public:
    // The notification code sent to the parent after the user chose a colour.
    static constexpr WORD kColourChanged = 0x0C01;
    // The menu's commands.
    static constexpr UINT kAutomaticCommand = 1;
    static constexpr UINT kMoreColoursCommand = 2;

    // Asks the user for a colour, starting from current; none when the user gave up.
    using Chooser = std::function<std::optional<COLORREF>(HWND owner, COLORREF current)>;

    CColourButton() = default;
    ~CColourButton();
    CColourButton(const CColourButton&) = delete;
    CColourButton& operator=(const CColourButton&) = delete;

    // A push button of a template.
    bool Attach(HWND button);
    HWND Handle() const { return subclass_.Window(); }

    void SetColour(COLORREF colour);
    COLORREF Colour() const { return colour_; }

    // The menu's first entry, label (with its mnemonic), chooses colour.
    void EnableAutomatic(std::wstring_view label, COLORREF colour);
    std::optional<COLORREF> AutomaticColour() const { return automatic_; }
    // The label of the entry that opens the colour dialog ("&More Colors..." by default).
    void SetMoreColoursLabel(std::wstring_view label) { moreLabel_ = label; }
    // Replaces the system's colour dialog (tests).
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    // Opens the menu under the button and does what the user chooses from it.
    void Choose();
    // What choosing a command of the menu does; false for a command it does not know.
    bool RunCommand(UINT command);
    // The menu Choose shows, for tests and pictures: its items carry swatches of their colours
    // only while Choose runs.
    HMENU BuildMenu() const;

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void Paint(HDC dc) const;
    void Chosen(COLORREF colour);

    win::WindowSubclass subclass_{
        [this](UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
            return Handle(message, wParam, lParam, handled);
        }};
    COLORREF colour_ = RGB(0, 0, 0);
    std::optional<COLORREF> automatic_;
    std::wstring automaticLabel_;
    std::wstring moreLabel_ = L"&More Colors...";
    Chooser chooser_;
    bool hot_ = false;
    bool tracking_ = false;
};

// The system's colour dialog (ChooseColor) with full open, starting from current; the custom
// colours are kept for the life of the process.
std::optional<COLORREF> ChooseColourWithSystemDialog(HWND owner, COLORREF current);

}  // namespace gridmate::ui
