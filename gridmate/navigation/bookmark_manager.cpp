/*
 * Keeps bookmarks as a map from sheet name to an ordered list of addresses, plus a cursor made of
 * a sheet and an index. Next and Previous move the cursor through the sheets in map order,
 * wrapping at either end. Add and Delete take the selected cells from the selection engine, keep
 * the cell mask's marks in step with the map, redraw once, and rebuild the list window when it is
 * shown. Excel's events rename a sheet's group, refresh changed values or select a row in the
 * list. Add and Delete need the mask to be attached; the list may be absent.
 */
#include "gridmate/navigation/bookmark_manager.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

// A multi-cell address ("$A$1:$B$2" or several areas).
bool IsRangeAddress(std::u16string_view address) {
    // A colon marks a span and a comma marks several areas; a single-cell address such as $A$1 has
    // neither.
    return address.find_first_of(u":,") != std::u16string_view::npos;
}

}  // namespace

CBookmarkManager::CBookmarkManager(CCellMaskManager& mask, std::unique_ptr<IBookmarkList> list)
    : mask_(mask), list_(std::move(list)) {}

std::int32_t CBookmarkManager::Count() const {
    std::size_t count = 0;
    for (const auto& [sheet, addresses] : bookmarks_) {
        count += addresses.size();
    }
    return static_cast<std::int32_t>(count);
}

std::optional<std::pair<std::u16string, std::u16string>> CBookmarkManager::Cursor() const {
    if (!cursorSheet_) {
        return std::nullopt;
    }
    const auto it = bookmarks_.find(*cursorSheet_);
    // Removals can leave the cursor past the end of its list; such a cursor reads as none.
    if (it == bookmarks_.end() || cursorIndex_ >= it->second.size()) {
        return std::nullopt;
    }
    return std::make_pair(it->first, it->second[cursorIndex_]);
}

bool CBookmarkManager::CollectTargets(std::vector<std::u16string>& addresses,
                                      std::vector<DispatchRef>& cells,
                                      std::u16string& sheet) const {
    const CSelectionEngine& engine = SelectionEngine();
    DispatchRef selection;
    if (!engine.CurrentSelection(selection)) {
        return false;
    }
    std::vector<DispatchRef> collected;
    // At most kMaxTargetCells cells are taken, so a huge selection bookmarks only up to 2000 of
    // its cells.
    engine.CollectCells(selection, kMaxTargetCells, collected);
    const WorksheetAccess& access = WorksheetAccess::Instance();
    for (DispatchRef& cell : collected) {
        std::u16string address = access.AddressText(cell);
        // Cells without an address are dropped from both vectors together, which keeps
        // addresses[i] and cells[i] about the same cell.
        if (!address.empty()) {
            addresses.push_back(std::move(address));
            cells.push_back(std::move(cell));
        }
    }
    sheet = access.ActiveSheetName();
    // Fails when no cell had an address or no sheet name was found, and the caller then changes
    // nothing.
    return !addresses.empty() && !sheet.empty();
}

void CBookmarkManager::Remove(const std::u16string& sheet, const std::u16string& address) {
    const auto it = bookmarks_.find(sheet);
    if (it == bookmarks_.end()) {
        return;
    }
    // Erases every copy of the address. When the sheet still has entries, the cursor moves to its
    // last one, so a following Next goes on to the next sheet.
    std::erase(it->second, address);
    if (!it->second.empty()) {
        cursorSheet_ = sheet;
        cursorIndex_ = it->second.size() - 1;
        return;
    }
    // An emptied sheet leaves the map, so no list in it is ever empty. The cursor moves to the
    // last entry of the following sheet, or to the end position when the removed sheet was the
    // last.
    const auto next = bookmarks_.erase(it);
    if (next == bookmarks_.end()) {
        cursorSheet_.reset();
        cursorIndex_ = 0;
    } else {
        cursorSheet_ = next->first;
        cursorIndex_ = next->second.size() - 1;
    }
}

bool CBookmarkManager::IsBookmarked(const std::u16string& sheet,
                                    const std::u16string& address) const {
    const auto it = bookmarks_.find(sheet);
    return it != bookmarks_.end() &&
           std::find(it->second.begin(), it->second.end(), address) != it->second.end();
}

void CBookmarkManager::RebuildVisibleList() {
    if (list_ && list_->IsVisible()) {
        list_->Rebuild(bookmarks_);
    }
}

void CBookmarkManager::Add(BookmarkKind kind, std::uint32_t colour) {
    std::vector<std::u16string> addresses;
    std::vector<DispatchRef> cells;
    std::u16string sheet;
    if (!CollectTargets(addresses, cells, sheet) || !mask_.Attached()) {
        return;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::u16string& address = addresses[i];
        // Removing first means that re-adding a bookmarked cell replaces its mark and moves it to
        // the end of its sheet's list instead of listing it twice.
        mask_.RemoveMark(address, sheet);
        Remove(sheet, address);
        // operator[] creates the sheet's list on first use; the cursor follows each added cell and
        // ends on the last one.
        std::vector<std::u16string>& list = bookmarks_[sheet];
        list.push_back(address);
        cursorSheet_ = sheet;
        cursorIndex_ = list.size() - 1;
        std::int32_t row = 0;
        std::int32_t column = 0;
        // The mark needs the cell's row and column, which are read from the same cell object the
        // address came from.
        cells[i].GetInt(xl::range::kRow, row);
        cells[i].GetInt(xl::range::kColumn, column);
        mask_.AddMark(kind, colour, address, sheet, row, column);
    }
    // One Redraw after the whole loop rather than one per cell, so 2000 added cells repaint once.
    mask_.Redraw();
    RebuildVisibleList();
}

void CBookmarkManager::Delete() {
    std::vector<std::u16string> addresses;
    std::vector<DispatchRef> cells;
    std::u16string sheet;
    if (!CollectTargets(addresses, cells, sheet) || !mask_.Attached()) {
        return;
    }
    for (const std::u16string& address : addresses) {
        mask_.RemoveMark(address, sheet);
        Remove(sheet, address);
    }
    mask_.Redraw();
    RebuildVisibleList();
}

void CBookmarkManager::DeleteAll() {
    // The marks are removed before the map is cleared, because this loop needs the map's sheets
    // and addresses.
    for (const auto& [sheet, addresses] : bookmarks_) {
        for (const std::u16string& address : addresses) {
            mask_.RemoveMark(address, sheet);
        }
    }
    mask_.Redraw();
    bookmarks_.clear();
    cursorSheet_.reset();
    cursorIndex_ = 0;
    RebuildVisibleList();
}

void CBookmarkManager::ShowAll() {
    if (!list_) {
        return;
    }
    // Showing the window first lets RebuildVisibleList find it visible and fill it.
    list_->ShowWindow();
    RebuildVisibleList();
}

void CBookmarkManager::Next() {
    if (bookmarks_.empty()) {
        return;
    }
    // A cursor whose sheet is no longer in the map starts over at the first entry of the first
    // sheet.
    auto it = cursorSheet_ ? bookmarks_.find(*cursorSheet_) : bookmarks_.end();
    if (it == bookmarks_.end()) {
        it = bookmarks_.begin();
        cursorIndex_ = 0;
    } else if (++cursorIndex_ >= it->second.size()) {
        if (++it == bookmarks_.end()) {
            it = bookmarks_.begin();
        }
        cursorIndex_ = 0;
    }
    cursorSheet_ = it->first;
    GoToCursor();
}

void CBookmarkManager::Previous() {
    if (bookmarks_.empty()) {
        return;
    }
    auto it = cursorSheet_ ? bookmarks_.find(*cursorSheet_) : bookmarks_.end();
    if (it == bookmarks_.end()) {
        it = std::prev(bookmarks_.end());
        // Lists in the map are never empty, so size() - 1 is always a valid index; with no usable
        // cursor, Previous starts at the last entry of the last sheet.
        cursorIndex_ = it->second.size() - 1;
    } else if (cursorIndex_ == 0) {
        // At index 0, Previous steps to the previous sheet's last entry, wrapping from the first
        // sheet to the last.
        it = it == bookmarks_.begin() ? std::prev(bookmarks_.end()) : std::prev(it);
        cursorIndex_ = it->second.size() - 1;
    } else {
        // min keeps a cursor left past a shortened list inside it: with 2 entries and an index of
        // 5, the step lands on index 1.
        cursorIndex_ = std::min(cursorIndex_, it->second.size()) - 1;
    }
    cursorSheet_ = it->first;
    GoToCursor();
}

void CBookmarkManager::GoToCursor() {
    if (const auto place = Cursor()) {
        SelectCell(place->first, place->second);
    }
}

void CBookmarkManager::SelectCell(const std::u16string& sheet, const std::u16string& address) {
    const DispatchRef range = WorksheetAccess::Instance().FindRange(address, sheet, u"");
    // A range that cannot be found ends the call without selecting anything.
    if (!range) {
        return;
    }
    // Excel activates a range only on the active sheet: a bookmark of another sheet brings its
    // sheet forward first, as the history does.
    range.Get(xl::range::kWorksheet).Object().Call(xl::worksheet::kActivate);
    range.Call(xl::range::kActivate);
    range.Call(xl::range::kSelect);
}

bool CBookmarkManager::IsActiveCellBookmarked() const {
    const WorksheetAccess& access = WorksheetAccess::Instance();
    const std::u16string address = access.ActiveCellAddress();
    // An empty active-cell address counts as not bookmarked, without any lookup of the sheet.
    return !address.empty() && IsBookmarked(access.ActiveSheetName(), address);
}

void CBookmarkManager::SheetNameChange(const std::u16string& newName,
                                       const std::u16string& oldName) {
    const auto old = bookmarks_.find(oldName);
    // An unknown old name, or a rename to the same name, leaves everything as it is.
    if (old == bookmarks_.end() || newName == oldName) {
        return;
    }
    // A list already under the new name (a same-named sheet of another workbook) keeps its
    // order; the renamed sheet's addresses it lacks follow it.
    std::vector<std::u16string> addresses = std::move(old->second);
    bookmarks_.erase(old);
    std::vector<std::u16string>& list = bookmarks_[newName];
    for (std::u16string& address : addresses) {
        if (std::find(list.begin(), list.end(), address) == list.end()) {
            list.push_back(std::move(address));
        }
    }
    if (cursorSheet_ == oldName) {
        cursorSheet_ = newName;
        // The cursor keeps its index, clamped to the merged list; when the new name already had
        // entries, that index may now name a different address.
        cursorIndex_ = std::min(cursorIndex_, list.size() - 1);
    }
    if (list_) {
        list_->RenameGroup(newName, oldName);
    }
}

void CBookmarkManager::CellChanged(const std::u16string& sheet, const std::u16string& address) {
    if (!list_) {
        return;
    }
    // A single bookmarked cell refreshes only its own row.
    if (IsBookmarked(sheet, address)) {
        list_->UpdateValue(sheet, address);
        return;
    }
    // An edit of several cells at once (a paste, a fill) may cover bookmarked ones.
    const auto it = bookmarks_.find(sheet);
    // A multi-cell address refreshes every bookmark of the sheet instead of working out which of
    // them lie inside the range.
    if (it != bookmarks_.end() && IsRangeAddress(address)) {
        for (const std::u16string& bookmarked : it->second) {
            list_->UpdateValue(sheet, bookmarked);
        }
    }
}

void CBookmarkManager::SelectionChanged(const std::u16string& sheet,
                                        const std::u16string& address) {
    // Only a bookmarked cell selects a row; other selections leave the list's selection as it is.
    if (list_ && IsBookmarked(sheet, address)) {
        list_->SelectRow(sheet, address);
    }
}

}  // namespace gridmate
