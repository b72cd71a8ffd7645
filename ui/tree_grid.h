// CSuperGridCtrl: the tree-grid kit, a tree of rows with columns over a list view in report mode.
// Rows are indented by their depth, with a box showing + or - before the rows that have children;
// a click on the box, a double click, Right / Left (or + / -) expand and collapse. What a row
// shows is asked of its CItemInfo when it is drawn (texts, image, tooltip), so rows always show
// the current state of what they stand for. The list is virtual: thousands of rows cost nothing
// until they are seen. The dialog that holds it forwards WM_NOTIFY:
//
//   ui::CSuperGridCtrl grid;
//   grid.Create(dialog, rect, 9999);
//   grid.AddColumn(L"Caption", 200);
//   auto row = grid.AddRoot(std::make_unique<MyRow>(...));
//   grid.AddChild(row, std::make_unique<MyRow>(...));
//   grid.Refresh();                                   // after filling
//   LRESULT OnNotify(int id, NMHDR& header) override {
//       if (auto result = grid.OnNotify(header)) return *result;
//       if (auto row = grid.TakeSelectionChange()) ...;
//   }
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridmate::ui {

// What a row shows; asked each time the row is drawn.
class CItemInfo {
  public:
    virtual ~CItemInfo() = default;
    virtual std::wstring Text(int column) = 0;
    // The image of the row in the grid's image list; -1 for none.
    virtual int Image() { return -1; }
    // The tooltip over the row; empty for none.
    virtual std::wstring Tip() { return {}; }
};

class CSuperGridCtrl {
  public:
    struct Node;
    using Item = Node*;

    CSuperGridCtrl();
    ~CSuperGridCtrl();
    CSuperGridCtrl(const CSuperGridCtrl&) = delete;
    CSuperGridCtrl& operator=(const CSuperGridCtrl&) = delete;

    // Makes the list view in the parent's client rectangle rect, with the parent's font: report
    // view, single selection always shown, full-row select, grid lines, sunken edge.
    HWND Create(HWND parent, const RECT& rect, int id);
    HWND Handle() const { return list_; }
    // A column; the width is in pixels at 96 DPI and follows the window's DPI.
    void AddColumn(std::wstring_view title, int width);
    // The small image list of the rows (not owned).
    void SetImageList(HIMAGELIST images);

    // Rows. Added rows are shown after Refresh.
    Item AddRoot(std::unique_ptr<CItemInfo> info);
    Item AddChild(Item parent, std::unique_ptr<CItemInfo> info);
    void DeleteAll();
    void Refresh();

    CItemInfo* Info(Item item) const;
    Item Parent(Item item) const;
    bool HasChildren(Item item) const;
    bool IsExpanded(Item item) const;
    void Expand(Item item);
    void Collapse(Item item);
    void ExpandAll();

    // The shown rows: their number and the row at a position (null past the end).
    int RowCount() const { return static_cast<int>(rows_.size()); }
    Item RowItem(int row) const;
    int RowOf(Item item) const;  // -1 when not shown
    Item Selected() const;
    // Selects and shows a row (its ancestors expanded); reported as a selection change.
    void Select(Item item);
    void RedrawItem(Item item) const;

    // Handles the list view's notifications: texts, drawing, expanding, tooltips and the user's
    // selection, which TakeSelectionChange then gives once. A result to return, or none.
    std::optional<LRESULT> OnNotify(const NMHDR& header);
    std::optional<Item> TakeSelectionChange();
    // True once after a row was expanded or collapsed by the user.
    bool TakeExpandChange();

  private:
    void Rebuild();
    void Toggle(Item item);
    void SelectRow(int row, bool report);
    RECT GlyphRect(int row) const;

    HWND list_ = nullptr;
    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<Item> rows_;
    std::wstring textBuffer_;
    bool quiet_ = false;
    std::optional<Item> changed_;
    bool expandChanged_ = false;
};

}  // namespace gridmate::ui
