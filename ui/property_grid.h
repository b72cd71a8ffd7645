// CPropertyGrid: the property-grid kit, grouped read-only rows of a name and a value over a list
// view in report mode. A group is a row of its own in bold, its rows follow it indented; groups are
// always expanded. The dialog that holds the list view forwards its notifications:
//
//   ui::CPropertyGrid grid;
//   grid.Attach(Item(IDC_LIST), L"Cell", L"Value");
//   grid.AddGroup(L"Sheet1");
//   grid.AddRow(L"Sheet1", L"$B$3", L"42");
//   LRESULT OnNotify(int id, NMHDR& header) override {
//       if (auto result = grid.OnNotify(header)) return *result;
//       if (auto row = grid.TakeSelectionChange()) ...;   // the user selected a row
//   }
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "ui/gdi.h"

namespace gridmate::ui {

class CPropertyGrid {
  public:
    // A row: its group's title and its name; a group's own row has an empty name.
    struct Row {
        std::wstring group;
        std::wstring name;
    };

    // Takes a list view (report style) and gives it its two columns.
    void Attach(HWND listView, std::wstring_view nameTitle, std::wstring_view valueTitle);
    HWND Handle() const { return list_; }

    void Clear();
    void AddGroup(std::wstring_view title);
    // Appends a row at the end of its group (the group is added when missing).
    void AddRow(std::wstring_view group, std::wstring_view name, std::wstring_view value);
    // False when there is no such row.
    bool SetValue(std::wstring_view group, std::wstring_view name, std::wstring_view value);
    void RenameGroup(std::wstring_view oldTitle, std::wstring_view newTitle);
    // Selects the row and scrolls it into view, without reporting a selection change.
    bool Select(std::wstring_view group, std::wstring_view name);

    int RowCount() const;
    // The row at a list index; empty when there is none.
    std::optional<Row> RowAt(int index) const;
    std::wstring ValueAt(int index) const;
    int Find(std::wstring_view group, std::wstring_view name) const;  // -1 when missing
    std::optional<Row> Selected() const;

    // Handles the list view's notifications: its drawing (bold groups) and the user's selection
    // changes, which TakeSelectionChange then gives once. A result to return, or none.
    std::optional<LRESULT> OnNotify(const NMHDR& header);
    std::optional<Row> TakeSelectionChange() { return std::exchange(changed_, std::nullopt); }

    // Widens the value column to the rest of the list's width.
    void FitColumns();

  private:
    int InsertItem(int index, std::wstring_view text, bool group);
    int GroupIndex(std::wstring_view title) const;
    bool IsGroupItem(int index) const;

    HWND list_ = nullptr;
    UniqueFont bold_;
    bool selecting_ = false;
    std::optional<Row> changed_;
};

}  // namespace gridmate::ui
