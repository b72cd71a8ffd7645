// The history-combo kit: a combo box whose list holds what the user searched for before, most
// recent first, kept in the settings store (gridmate/core/settings/history_list.h) under a
// section and a key prefix the window chooses. CEAComboBox adds a list that drops down as wide as
// its widest entry.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/settings/history_list.h"
#include "ui/window.h"

namespace gridmate::ui {

class CHistoryCombo : public CComboBox {
  public:
    CHistoryCombo() = default;
    void Attach(HWND combo) { hwnd_ = combo; }

    // Fills the list with the stored entries of section\prefix; the edit's text stays.
    void LoadHistory(std::u16string_view section, std::u16string_view prefix,
                     std::size_t maxLength = kHistoryDefaultLength);
    // Stores the list where it was loaded from; nothing before a LoadHistory.
    void SaveHistory() const;
    // Puts text at the top of the list (once; the oldest entry goes past the length); the edit's
    // text stays. An empty text is not remembered.
    void AddToHistory(std::wstring_view text);
    const std::vector<std::u16string>& Entries() const { return entries_; }
    // Drops the entries keep says no to.
    void KeepOnly(const std::function<bool(std::u16string_view)>& keep);

  private:
    void Fill() const;

    std::u16string section_;
    std::u16string prefix_;
    std::size_t maxLength_ = kHistoryDefaultLength;
    std::vector<std::u16string> entries_;
};

class CEAComboBox : public CHistoryCombo {
  public:
    // Called on CBN_DROPDOWN: the list becomes as wide as its widest entry in the control's
    // font, plus a vertical scroll bar and the width of "0", and never narrower than the box.
    void FitDroppedWidth() const;
    // The width FitDroppedWidth sets, in pixels.
    int WantedDroppedWidth() const;
};

}  // namespace gridmate::ui
