// CBookmarksDialog: the list of the bookmarks of one Excel main window, opened by the ribbon's
// Show All. One group per sheet, one row per bookmarked cell with the cell's displayed text;
// selecting a row selects its cell in Excel, selecting a bookmarked cell in Excel selects its row,
// and an edited cell shows its new text. It belongs to its window's bookmark manager: closing it
// only destroys its window, and Show All opens it again.
#pragma once

#include <windows.h>

#include "gridmate/navigation/bookmark_manager.h"
#include "ui/dialog_base.h"
#include "ui/property_grid.h"

namespace gridmate::win {

class CBookmarksDialog final : public ui::CDialogBase, public IBookmarkList {
  public:
    explicit CBookmarksDialog(HWND owner);

    // IBookmarkList
    bool IsVisible() const override;
    void ShowWindow() override;
    void Rebuild(const BookmarkMap& bookmarks) override;
    void UpdateValue(const std::u16string& sheet, const std::u16string& address) override;
    void RenameGroup(const std::u16string& newName, const std::u16string& oldName) override;
    void SelectRow(const std::u16string& sheet, const std::u16string& address) override;

    const ui::CPropertyGrid& Grid() const { return grid_; }

  protected:
    bool OnInitDialog() override;
    LRESULT OnNotify(int id, NMHDR& header) override;
    void OnSize(UINT type, int width, int height) override;

  private:
    HWND owner_;
    ui::CPropertyGrid grid_;
};

}  // namespace gridmate::win
