/*
 * Shows grouped name and value rows in a flat list view in report mode. Each item's lParam tags it
 * as a group header or a row, and row names are stored with a four-space prefix in column 0 while
 * values sit in column 1. Groups are found by a linear scan over header items, and a row belongs
 * to the nearest header above it. Changes the code itself makes set selecting_, so OnNotify
 * ignores the item-change notifications they raise and only user selections reach changed_. Custom
 * draw selects the bold font made in Attach for header items.
 */
#include "ui/property_grid.h"

#include <commctrl.h>

#include <vector>

namespace gridmate::ui {
namespace {

// Tags kept in each item's lParam; IsGroupItem and the custom-draw handler tell headers from rows
// by these values.
constexpr LPARAM kGroupItem = 1;
constexpr LPARAM kRowItem = 2;
// Rows are indented under their group by this many spaces in the name column.
constexpr wchar_t kIndent[] = L"    ";

// Reads one cell through a fixed 1024-character buffer, so longer texts come back cut to fit the
// buffer.
std::wstring ItemText(HWND list, int index, int column) {
    std::vector<wchar_t> buffer(1024);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(&item));
    // The message returns the number of characters copied, without the terminator, so the string
    // is built from that count.
    return std::wstring(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

void CPropertyGrid::Attach(HWND listView, std::wstring_view nameTitle,
                           std::wstring_view valueTitle) {
    list_ = listView;
    ListView_SetExtendedListViewStyle(
        list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    const std::wstring titles[2] = {std::wstring(nameTitle), std::wstring(valueTitle)};
    RECT client{};
    GetClientRect(list_, &client);
    // The name column gets two fifths of the client width and the value column the rest; a 500 px
    // wide list gives 200 and 300.
    const int nameWidth = (client.right - client.left) * 2 / 5;
    for (int column = 0; column < 2; ++column) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        // The cast only satisfies the non-const field; titles stays alive until after the insert
        // message returns.
        c.pszText = const_cast<wchar_t*>(titles[column].c_str());
        c.cx = column == 0 ? nameWidth : client.right - client.left - nameWidth;
        c.iSubItem = column;
        SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&c));
    }
    LOGFONTW font{};
    // The bold font copies the list's present font with only its weight changed; when the list
    // reports no font, no bold font is made and headers draw in the normal font.
    const auto current = reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0));
    if (current != nullptr && GetObjectW(current, sizeof(font), &font) != 0) {
        font.lfWeight = FW_BOLD;
        bold_.Reset(CreateFontIndirectW(&font));
    }
}

void CPropertyGrid::FitColumns() {
    if (list_ == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(list_, &client);
    const int name = ListView_GetColumnWidth(list_, 0);
    // The value column takes whatever the name column leaves but never less than 40 px; a 300 px
    // client with a 280 px name column gives 40, not 20.
    const int rest = client.right - client.left - name;
    ListView_SetColumnWidth(list_, 1, rest > 40 ? rest : 40);
}

void CPropertyGrid::Clear() {
    // Deleting items raises item-change notifications, and the flag keeps OnNotify from recording
    // them as user selections.
    selecting_ = true;
    ListView_DeleteAllItems(list_);
    selecting_ = false;
}

int CPropertyGrid::InsertItem(int index, std::wstring_view text, bool group) {
    // Rows keep the indent in their stored text; RowAt strips it again and Find adds it before
    // comparing.
    std::wstring shown = group ? std::wstring(text) : kIndent + std::wstring(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = shown.data();
    item.lParam = group ? kGroupItem : kRowItem;
    selecting_ = true;
    // The message returns the index actually used, or -1 when the insert fails.
    const auto at = SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    selecting_ = false;
    return static_cast<int>(at);
}

bool CPropertyGrid::IsGroupItem(int index) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // An index with no item fails the get and counts as a row, not a group.
    return SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != FALSE &&
           item.lParam == kGroupItem;
}

int CPropertyGrid::RowCount() const {
    return list_ != nullptr ? ListView_GetItemCount(list_) : 0;
}

int CPropertyGrid::GroupIndex(std::wstring_view title) const {
    const int count = RowCount();
    for (int i = 0; i < count; ++i) {
        // Only header items are compared, so a row's name never matches a group title.
        if (IsGroupItem(i) && ItemText(list_, i, 0) == title) {
            return i;
        }
    }
    return -1;
}

void CPropertyGrid::AddGroup(std::wstring_view title) {
    // Keeps titles unique among headers; adding a title that exists does nothing.
    if (GroupIndex(title) < 0) {
        InsertItem(RowCount(), title, true);
    }
}

void CPropertyGrid::AddRow(std::wstring_view group, std::wstring_view name,
                           std::wstring_view value) {
    int at = GroupIndex(group);
    if (at < 0) {
        AddGroup(group);
        // Looked up again because AddGroup appended the header at the old row count.
        at = GroupIndex(group);
    }
    // After the group's last row.
    int index = at + 1;
    // Steps to the next header or the end; with a group at 0, rows at 1 and 2 and the next header
    // at 3, the row is inserted at 3 and pushes that header down.
    while (index < RowCount() && !IsGroupItem(index)) {
        ++index;
    }
    const int item = InsertItem(index, name, false);
    std::wstring text(value);
    ListView_SetItemText(list_, item, 1, text.data());
}

std::optional<CPropertyGrid::Row> CPropertyGrid::RowAt(int index) const {
    if (index < 0 || index >= RowCount()) {
        return std::nullopt;
    }
    if (IsGroupItem(index)) {
        // A header's own row has an empty name.
        return Row{ItemText(list_, index, 0), {}};
    }
    // Walks back to the nearest header; the group stays empty when none precedes the row.
    int group = index - 1;
    while (group >= 0 && !IsGroupItem(group)) {
        --group;
    }
    std::wstring name = ItemText(list_, index, 0);
    if (name.starts_with(kIndent)) {
        name.erase(0, std::wstring_view(kIndent).size());
    }
    return Row{group >= 0 ? ItemText(list_, group, 0) : std::wstring(), std::move(name)};
}

std::wstring CPropertyGrid::ValueAt(int index) const {
    return ItemText(list_, index, 1);
}

int CPropertyGrid::Find(std::wstring_view group, std::wstring_view name) const {
    const int at = GroupIndex(group);
    if (at < 0) {
        return -1;
    }
    // Stored row names carry the indent, so the wanted text is built the same way.
    const std::wstring wanted = kIndent + std::wstring(name);
    // Only the rows under the group are searched, stopping at the next header.
    for (int i = at + 1; i < RowCount() && !IsGroupItem(i); ++i) {
        if (ItemText(list_, i, 0) == wanted) {
            return i;
        }
    }
    return -1;
}

bool CPropertyGrid::SetValue(std::wstring_view group, std::wstring_view name,
                             std::wstring_view value) {
    const int index = Find(group, name);
    if (index < 0) {
        return false;
    }
    std::wstring text(value);
    ListView_SetItemText(list_, index, 1, text.data());
    return true;
}

void CPropertyGrid::RenameGroup(std::wstring_view oldTitle, std::wstring_view newTitle) {
    // Searches again from the start after each rename, so every header that still has the old
    // title is renamed.
    for (int i = GroupIndex(oldTitle); i >= 0; i = GroupIndex(oldTitle)) {
        std::wstring text(newTitle);
        ListView_SetItemText(list_, i, 0, text.data());
    }
}

bool CPropertyGrid::Select(std::wstring_view group, std::wstring_view name) {
    const int index = Find(group, name);
    if (index < 0) {
        return false;
    }
    // Both state changes below raise notifications, and the flag keeps them out of
    // TakeSelectionChange.
    selecting_ = true;
    // Index -1 applies the state to all items, which clears every selection first.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list_, index, FALSE);
    selecting_ = false;
    return true;
}

std::optional<CPropertyGrid::Row> CPropertyGrid::Selected() const {
    // GetNextItem returns -1 when nothing is selected, and RowAt turns that into none.
    return RowAt(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
}

std::optional<LRESULT> CPropertyGrid::OnNotify(const NMHDR& header) {
    if (header.hwndFrom != list_) {
        return std::nullopt;
    }
    if (header.code == LVN_ITEMCHANGED) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        // Records only a change into the selected state, not deselection or other state changes,
        // and a later selection overwrites one not yet taken.
        if (!selecting_ && (change.uChanged & LVIF_STATE) != 0 &&
            (change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0) {
            changed_ = RowAt(change.iItem);
        }
        return 0;
    }
    if (header.code == NM_CUSTOMDRAW) {
        auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
            // Asks for a notification per item so that headers can get the bold font.
            return CDRF_NOTIFYITEMDRAW;
        }
        // lItemlParam carries the item's lParam, here checked against the group tag.
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.lItemlParam == kGroupItem &&
            bold_) {
            SelectObject(draw.nmcd.hdc, bold_.Get());
            // CDRF_NEWFONT tells the list view that a font was selected into the device context.
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    }
    // Other notifications are left to the caller.
    return std::nullopt;
}

}  // namespace gridmate::ui
