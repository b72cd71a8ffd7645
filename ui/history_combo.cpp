/*
 * Holds the history as UTF-16 strings in entries_ and mirrors them into the combo list through
 * Fill whenever they change. LoadHistory remembers the section, prefix and length it read with, so
 * SaveHistory writes back to the same place, and SaveHistory does nothing while no section is set.
 * CEAComboBox measures every list string in the control's font to size the dropped-down list.
 */
#include "ui/history_combo.h"

#include <algorithm>

#include "gridmate/core/settings/settings_store.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

namespace gridmate::ui {
namespace {

// Copies each UTF-16 unit into a wchar_t, which on Windows is a 16-bit unit of the same encoding.
std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

void CHistoryCombo::LoadHistory(std::u16string_view section, std::u16string_view prefix,
                                std::size_t maxLength) {
    section_ = section;
    prefix_ = prefix;
    maxLength_ = maxLength;
    entries_ = gridmate::LoadHistory(CSettingsStore::Instance(), section_, prefix_, maxLength_);
    Fill();
}

void CHistoryCombo::SaveHistory() const {
    // An empty section means no LoadHistory has named a place to store.
    if (!section_.empty()) {
        gridmate::SaveHistory(CSettingsStore::Instance(), section_, prefix_, entries_);
    }
}

void CHistoryCombo::AddToHistory(std::wstring_view text) {
    const std::u16string entry(text.begin(), text.end());
    // The list is refilled only when the helper reports that the entries changed.
    if (gridmate::AddToHistory(entries_, entry, maxLength_)) {
        Fill();
    }
}

void CHistoryCombo::KeepOnly(const std::function<bool(std::u16string_view)>& keep) {
    const std::size_t before = entries_.size();
    std::erase_if(entries_, [&](const std::u16string& entry) { return !keep(entry); });
    // Comparing sizes refills the list only when at least one entry was dropped.
    if (entries_.size() != before) {
        Fill();
    }
}

void CHistoryCombo::Fill() const {
    // Before Attach the entries are still kept; they are shown on the next Fill after a handle
    // exists.
    if (hwnd_ == nullptr) {
        return;
    }
    // Resetting the list would empty the edit of a drop-down box: keep what was typed, and where.
    const std::wstring text = Text();
    DWORD start = 0;
    DWORD end = 0;
    // The edit's selection is read before Clear, since clearing the list resets the edit part.
    Send(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    Clear();
    for (const std::u16string& entry : entries_) {
        Add(Wide(entry));
    }
    SetText(text);
    Send(CB_SETEDITSEL, 0, MAKELPARAM(start, end));
}

int CEAComboBox::WantedDroppedWidth() const {
    if (hwnd_ == nullptr) {
        return 0;
    }
    ClientDc dc(hwnd_);
    ScopedSelect font(dc.Get(), Font());
    int widest = 0;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const LRESULT length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        if (length <= 0) {
            continue;
        }
        std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
        Send(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(length));
        SIZE size{};
        GetTextExtentPoint32W(dc.Get(), item.c_str(), static_cast<int>(item.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    SIZE zero{};
    GetTextExtentPoint32W(dc.Get(), L"0", 1, &zero);
    // Example: widest entry 150 pixels, a 17-pixel scroll bar and an 8-pixel "0" give 175; in a
    // box 200 pixels wide the result is 200.
    const int wanted =
        widest + GetSystemMetricsForDpi(SM_CXVSCROLL, WindowDpi(hwnd_)) + static_cast<int>(zero.cx);
    const RECT box = WindowRect();
    return std::max(wanted, static_cast<int>(box.right - box.left));
}

void CEAComboBox::FitDroppedWidth() const {
    Send(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(WantedDroppedWidth()));
}

}  // namespace gridmate::ui
