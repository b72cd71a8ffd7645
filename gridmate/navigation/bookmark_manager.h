// CBookmarkManager: the bookmarks of one Excel main window. Cells are bookmarked per sheet name
// (sheets of that name in any workbook of the window share one list), in the order they were
// added; the ribbon adds and deletes them at the selection, steps through them across sheets and
// lists them. Their look (flag or tint) lives only in the drawn marks of the cell mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/navigation/bookmark_commands.h"
#include "gridmate/navigation/cell_mask_manager.h"

namespace gridmate {

// Sheet name -> addresses (absolute A1), ordered by UTF-16 code units.
using BookmarkMap = std::map<std::u16string, std::vector<std::u16string>>;

// The list of the bookmarks (on Windows CBookmarksDialog). Its members do nothing while its
// window is hidden or closed, except ShowWindow.
class IBookmarkList {
  public:
    virtual ~IBookmarkList() = default;
    virtual bool IsVisible() const = 0;
    // Creates the window when it has none and shows it.
    virtual void ShowWindow() = 0;
    virtual void Rebuild(const BookmarkMap& bookmarks) = 0;
    virtual void UpdateValue(const std::u16string& sheet, const std::u16string& address) = 0;
    virtual void RenameGroup(const std::u16string& newName, const std::u16string& oldName) = 0;
    virtual void SelectRow(const std::u16string& sheet, const std::u16string& address) = 0;
};

class CBookmarkManager {
  public:
    // The most cells one Add or Delete takes from the selection.
    static constexpr std::int32_t kMaxTargetCells = 2000;

    // The manager draws through mask; list may be null (no window for the list).
    CBookmarkManager(CCellMaskManager& mask, std::unique_ptr<IBookmarkList> list = {});
    CBookmarkManager(const CBookmarkManager&) = delete;
    CBookmarkManager& operator=(const CBookmarkManager&) = delete;

    // The ribbon's commands, on the selection of the active sheet.
    void Add(BookmarkKind kind, std::uint32_t colour);
    void Delete();
    void DeleteAll();
    void ShowAll();
    void Next();
    void Previous();

    bool HasBookmarks() const { return !bookmarks_.empty(); }
    std::int32_t Count() const;
    bool IsActiveCellBookmarked() const;

    // Excel's events, as the add-in hears them.
    void SheetNameChange(const std::u16string& newName, const std::u16string& oldName);
    void CellChanged(const std::u16string& sheet, const std::u16string& address);
    void SelectionChanged(const std::u16string& sheet, const std::u16string& address);

    const BookmarkMap& Bookmarks() const { return bookmarks_; }
    // Where Next and Previous start from: a sheet and an address, or none (the end position).
    std::optional<std::pair<std::u16string, std::u16string>> Cursor() const;
    IBookmarkList* List() const { return list_.get(); }
    // Selects a cell of a sheet of the active workbook, bringing the sheet forward first;
    // failures are ignored.
    static void SelectCell(const std::u16string& sheet, const std::u16string& address);

    // The list is made after the manager, which it shows.
    void SetList(std::unique_ptr<IBookmarkList> list) { list_ = std::move(list); }

  private:
    // The addresses of the selected cells and the active sheet's name; false when either is
    // missing.
    bool CollectTargets(std::vector<std::u16string>& addresses, std::vector<DispatchRef>& cells,
                        std::u16string& sheet) const;
    void Remove(const std::u16string& sheet, const std::u16string& address);
    bool IsBookmarked(const std::u16string& sheet, const std::u16string& address) const;
    void RebuildVisibleList();
    void GoToCursor();

    CCellMaskManager& mask_;
    std::unique_ptr<IBookmarkList> list_;
    BookmarkMap bookmarks_;
    // The cursor: a sheet of the map and an index into its list; no sheet is the end position.
    std::optional<std::u16string> cursorSheet_;
    std::size_t cursorIndex_ = 0;
};

}  // namespace gridmate
