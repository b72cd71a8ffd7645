// The group-combo kit: a drop-down list (owner-drawn, with strings) of items under headings. A
// heading is drawn bold and can never be the selection: a selection that lands on one, by the
// keyboard or the mouse, moves on to the nearest item in the direction the user went.
//
// The dialog gives the kit the WM_DRAWITEM and WM_MEASUREITEM of its control and calls
// FixSelection on CBN_SELCHANGE.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

#include "ui/gdi.h"
#include "ui/window.h"

namespace gridmate::ui {

class CGroupComboBox : public CComboBox {
  public:
    CGroupComboBox() = default;
    void Attach(HWND combo);

    // Both return the list position of the new entry. Entries are only ever appended.
    int AddGroup(std::wstring_view heading);
    int AddItem(std::wstring_view text, LPARAM data);
    void RemoveAll();

    bool IsHeading(int index) const;
    LPARAM Data(int index) const;
    // Selects an item; false (the selection unchanged) for a heading or a position out of the list.
    bool SelectItem(int index);
    // Moves a selection that is a heading to the next item below it (above it when the user went
    // upwards, or when no item follows); returns the selected position, -1 for none.
    int FixSelection();

    void DrawItem(const DRAWITEMSTRUCT& item);
    void MeasureItem(MEASUREITEMSTRUCT& item) const;

  private:
    HFONT BoldFont();

    std::vector<bool> headings_;
    int last_ = -1;  // the last item selected, to tell the direction of a move
    UniqueFont bold_;
    HFONT boldOf_ = nullptr;  // the control's font the bold one was made from
};

}  // namespace gridmate::ui
