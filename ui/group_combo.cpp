/*
 * Keeps one flag per list position saying whether that entry is a heading, set as entries are
 * appended, and uses it both to refuse heading selections and to draw headings bold and
 * unindented. SelectItem and FixSelection both record the item finally chosen in last_, and
 * FixSelection compares a new selection with it to tell whether the user moved up or down.
 * BoldFont makes a bold copy of the control's font only when first needed and remakes it when the
 * font changes. DrawItem and MeasureItem answer the owner-draw messages the dialog forwards.
 */
#include "ui/group_combo.h"

#include <string>

namespace gridmate::ui {

// Entries already in the control are not tracked, so IsHeading reports each of them as an item.
void CGroupComboBox::Attach(HWND combo) {
    hwnd_ = combo;
    headings_.clear();
    last_ = -1;
}

int CGroupComboBox::AddGroup(std::wstring_view heading) {
    const int index = Add(heading);
    if (index >= 0) {
        // Headings also carry -1 as item data in the control, so Data of a heading returns -1.
        Send(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(-1));
        // Growing to the returned position, with new slots false, keeps the flags aligned with the
        // list even if the control returns a position past the current end.
        headings_.resize(static_cast<std::size_t>(index) + 1, false);
        headings_[static_cast<std::size_t>(index)] = true;
    }
    return index;
}

int CGroupComboBox::AddItem(std::wstring_view text, LPARAM data) {
    const int index = Add(text);
    if (index >= 0) {
        Send(CB_SETITEMDATA, static_cast<WPARAM>(index), data);
        headings_.resize(static_cast<std::size_t>(index) + 1, false);
    }
    return index;
}

void CGroupComboBox::RemoveAll() {
    Clear();
    headings_.clear();
    last_ = -1;
}

// Any position outside the flags, including -1, reads as an item.
bool CGroupComboBox::IsHeading(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < headings_.size() &&
           headings_[static_cast<std::size_t>(index)];
}

LPARAM CGroupComboBox::Data(int index) const {
    return static_cast<LPARAM>(Send(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

bool CGroupComboBox::SelectItem(int index) {
    if (index < 0 || index >= Count() || IsHeading(index)) {
        return false;
    }
    Select(index);
    last_ = index;
    return true;
}

int CGroupComboBox::FixSelection() {
    const int selected = Selected();
    // No selection (-1) or an item is accepted as it is and recorded; only a heading is moved off.
    if (selected < 0 || !IsHeading(selected)) {
        last_ = selected;
        return selected;
    }
    const int count = Count();
    // With no earlier selection the move counts as downward.
    const bool upwards = last_ >= 0 && selected < last_;
    const auto find = [&](int from, int step) {
        for (int i = from; i >= 0 && i < count; i += step) {
            if (!IsHeading(i)) {
                return i;
            }
        }
        return -1;
    };
    // Example: headings at 0 and 3, items at 1, 2 and 4. From last_ 4 to 3 is upward, so the
    // search runs down from 2 and picks 2; from last_ 1 to 3 picks 4. If the first direction finds
    // nothing the other is tried, and with no item at all the target is last_.
    int target = upwards ? find(selected - 1, -1) : find(selected + 1, 1);
    if (target < 0) {
        target = upwards ? find(selected + 1, 1) : find(selected - 1, -1);
    }
    if (target < 0) {
        target = last_;
    }
    Select(target);
    last_ = target;
    return target;
}

HFONT CGroupComboBox::BoldFont() {
    const HFONT font = Font();
    // The cached font is tied to the control's font handle; a null control font is described from
    // the stock GUI font instead.
    if (!bold_ || boldOf_ != font) {
        LOGFONTW description{};
        GetObjectW(font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT), sizeof(description),
                   &description);
        description.lfWeight = FW_BOLD;
        bold_ = UniqueFont(CreateFontIndirectW(&description));
        boldOf_ = font;
    }
    return bold_.Get();
}

void CGroupComboBox::MeasureItem(MEASUREITEMSTRUCT& item) const {
    ClientDc dc(hwnd_);
    ScopedSelect font(dc.Get(), Font() != nullptr ? Font() : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    // The row is the font's height plus two pixels of spacing.
    item.itemHeight = static_cast<UINT>(metrics.tmHeight + 2);
}

void CGroupComboBox::DrawItem(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    const int index = static_cast<int>(item.itemID);
    const bool heading = IsHeading(index);
    // In the box itself (not the list) a heading is never shown selected.
    const bool selected = (item.itemState & ODS_SELECTED) != 0 && !heading;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // itemID arrives as -1 when there is no entry to draw, as for an empty box; only the
    // background is filled then.
    if (index < 0) {
        return;
    }
    const LRESULT length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    // One extra slot for the terminating null, trimmed off after the copy.
    std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
    if (length > 0) {
        Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
    } else {
        text.clear();
    }
    ScopedSelect font(dc, heading ? BoldFont() : Font());
    SetBkMode(dc, TRANSPARENT);
    // Disabled text takes priority over the selected colour, and selected over the heading colour.
    SetTextColor(dc, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                 : selected ? COLOR_HIGHLIGHTTEXT
                                 : heading  ? COLOR_HOTLIGHT
                                            : COLOR_WINDOWTEXT));
    RECT textRect = item.rcItem;
    // Items sit indented under their heading in the open list.
    const bool inList = (item.itemState & ODS_COMBOBOXEDIT) == 0;
    // Headings, and anything shown in the box itself, start 3 pixels in; items in the open list
    // start 12 pixels in.
    textRect.left += heading || !inList ? 3 : 12;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // A heading never shows a focus rectangle, matching that it can never be selected.
    if ((item.itemState & ODS_FOCUS) != 0 && !heading) {
        DrawFocusRect(dc, &item.rcItem);
    }
}

}  // namespace gridmate::ui
