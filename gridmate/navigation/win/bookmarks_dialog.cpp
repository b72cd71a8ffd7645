/*
 * Shows the bookmarks in a property grid grouped by sheet and keeps the grid in step with Excel.
 * Rebuild refills the grid from the bookmark map, while UpdateValue and RenameGroup patch a single
 * row or group. OnNotify turns a row selection into a cell selection through CBookmarkManager.
 */
#include "gridmate/navigation/win/bookmarks_dialog.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "gridmate/resources/resource_ids.h"
#include "gridmate/worksheet/cell_blocks.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate::win {
namespace {

std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string Utf16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// The cell's displayed text; empty when it cannot be read.
std::wstring ShownText(const std::u16string& sheet, const std::u16string& address) {
    const WorksheetAccess& access = WorksheetAccess::Instance();
    const DispatchRef cell = access.FindRange(address, sheet, u"");
    return cell ? Wide(access.DisplayedText(cell)) : std::wstring();
}

}  // namespace

CBookmarksDialog::CBookmarksDialog(HWND owner) : CDialogBase(IDD_BOOKMARKS), owner_(owner) {}

bool CBookmarksDialog::OnInitDialog() {
    CDialogBase::OnInitDialog();
    AddAnchor(IDC_BOOKMARK_LIST, ui::kTopLeft, ui::kBottomRight);
    EnableSaveRestore(L"CBookmarksDialog");
    grid_.Attach(Item(IDC_BOOKMARK_LIST), L"Cell", L"Value");
    return true;
}

void CBookmarksDialog::OnSize(UINT type, int width, int height) {
    CDialogBase::OnSize(type, width, height);
    grid_.FitColumns();
}

bool CBookmarksDialog::IsVisible() const {
    return Handle() != nullptr && IsWindowVisible(Handle()) != FALSE;
}

void CBookmarksDialog::ShowWindow() {
    // No handle means the window was never created or has been destroyed, so it is created
    // modeless; an existing hidden window is just shown.
    if (Handle() == nullptr) {
        OpenModeless(owner_);
    } else {
        ::ShowWindow(Handle(), SW_SHOW);
    }
}

void CBookmarksDialog::Rebuild(const BookmarkMap& bookmarks) {
    if (Handle() == nullptr) {
        return;
    }
    // Clearing comes first, so a hidden or empty list keeps no stale rows. Only a visible list is
    // filled, and the invalidation with erase still wipes the old drawing.
    grid_.Clear();
    if (!IsVisible() || bookmarks.empty()) {
        InvalidateRect(grid_.Handle(), nullptr, TRUE);
        return;
    }
    for (const auto& [sheet, addresses] : bookmarks) {
        const std::wstring group = Wide(sheet);
        grid_.AddGroup(group);
        // The sheet's texts at once, read in blocks.
        const std::vector<std::u16string> texts = ReadDisplayedTexts(sheet, addresses);
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            // texts is indexed in step with addresses, so ReadDisplayedTexts must return one text
            // per address, in the same order.
            grid_.AddRow(group, Wide(addresses[i]), Wide(texts[i]));
        }
    }
    grid_.FitColumns();
    // Raises the window above its siblings without moving, resizing or activating it.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CBookmarksDialog::UpdateValue(const std::u16string& sheet, const std::u16string& address) {
    // Only a visible list is patched. The cell text is read afresh through WorksheetAccess and is
    // empty when the cell cannot be found.
    if (IsVisible()) {
        grid_.SetValue(Wide(sheet), Wide(address), ShownText(sheet, address));
    }
}

void CBookmarksDialog::RenameGroup(const std::u16string& newName, const std::u16string& oldName) {
    if (IsVisible()) {
        grid_.RenameGroup(Wide(oldName), Wide(newName));
    }
}

void CBookmarksDialog::SelectRow(const std::u16string& sheet, const std::u16string& address) {
    if (Handle() != nullptr) {
        grid_.Select(Wide(sheet), Wide(address));
    }
}

LRESULT CBookmarksDialog::OnNotify(int id, NMHDR& header) {
    // The grid handles the notification first, and its result, when it gives one, is returned
    // instead of the base class's.
    const auto result = grid_.OnNotify(header);

    if (const auto row = grid_.TakeSelectionChange(); row && !row->name.empty()) {
        // A group's row selects nothing.
        CBookmarkManager::SelectCell(Utf16(row->group), Utf16(row->name));
    }
    return result ? *result : CDialogBase::OnNotify(id, header);
}

}  // namespace gridmate::win
