// The grid-list kit: a list view in report mode with columns whose layout (widths and order) is
// kept in the settings store, optional check boxes with a check box in the header of the first
// column, cells edited in place, info tips of a whole row and a text colour per cell. The dialog
// that holds the list forwards its WM_NOTIFY messages:
//
//   ui::CGridListCtrlEx rules;
//   rules.Attach(Item(IDC_RULES), {.checkBoxes = true, .headerCheckBox = true});
//   rules.AddColumn({.title = L"", .width = 24, .fixedWidth = true});
//   rules.AddColumn({.title = L"Caption", .width = 60, .editable = true});
//   rules.LoadLayout(L"MyDialog_Rules");          // the saved layout, if any
//   rules.onEdited = [](int row, int column, const std::wstring& text) { ... };
//   LRESULT OnNotify(int id, NMHDR& header) override {
//       if (auto result = rules.OnNotify(header)) return *result;
//       ...
//   }
//
// CViewConfigSection keeps the layout under a settings section in two profiles: "Default", the
// columns as the window defines them, and "Special", the layout the user made, which the window
// opens with. The window saves a list's layout (SaveLayout) when it is destroyed.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gdi.h"

namespace gridmate::ui {

// The column widths (in pixels at 96 DPI) and the display order of a list's columns, as stored.
struct ColumnLayout {
    std::vector<int> widths;
    std::vector<int> order;
    friend bool operator==(const ColumnLayout&, const ColumnLayout&) = default;
};

// "24,60,60" and back; none for a text that is not such a list.
std::wstring FormatIntegerList(const std::vector<int>& values);
std::optional<std::vector<int>> ParseIntegerList(std::wstring_view text);

// An image list (ImageList_Destroy).
struct ImageListTraits {
    using Type = HIMAGELIST;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type list) noexcept { ImageList_Destroy(list); }
};
using UniqueImageList = UniqueHandle<ImageListTraits>;

class CViewConfigSection {
  public:
    static constexpr std::wstring_view kDefaultProfile = L"Default";
    static constexpr std::wstring_view kSpecialProfile = L"Special";

    explicit CViewConfigSection(std::wstring section) : section_(std::move(section)) {}
    const std::wstring& Section() const { return section_; }

    // Stored as "<section>\<profile>_Widths" and "<section>\<profile>_Order". A layout whose two
    // lists are not both there, or differ in length from columns, is none.
    std::optional<ColumnLayout> Load(std::wstring_view profile, std::size_t columns) const;
    void Save(std::wstring_view profile, const ColumnLayout& layout) const;

  private:
    std::wstring section_;
};

struct GridListOptions {
    bool checkBoxes = false;      // a check box in the first column of every row
    bool headerCheckBox = false;  // and one in the first column's header (all rows)
};

struct GridListColumn {
    std::wstring title;
    int width = 60;  // pixels at 96 DPI
    bool editable = false;
    bool fixedWidth = false;
    int format = LVCFMT_LEFT;
};

class CGridListCtrlEx {
  public:
    using Options = GridListOptions;
    using Column = GridListColumn;

    CGridListCtrlEx() = default;
    ~CGridListCtrlEx();
    CGridListCtrlEx(const CGridListCtrlEx&) = delete;
    CGridListCtrlEx& operator=(const CGridListCtrlEx&) = delete;

    // Takes a list view made in report mode; full-row select, info tips and double buffering.
    void Attach(HWND listView, GridListOptions options = GridListOptions());
    HWND Handle() const { return list_; }

    void AddColumn(Column column);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    // Applies the "Special" layout stored under section, and stores the columns as defined as
    // "Default". True when a saved layout was applied.
    bool LoadLayout(std::wstring section);
    // Widens the given columns, in equal parts, so that the columns fill the list's width.
    void FillWidth(const std::vector<int>& columns);
    ColumnLayout CurrentLayout() const;
    void ApplyLayout(const ColumnLayout& layout);
    void SaveLayout() const;

    // Rows. texts[i] goes into column i (missing ones stay empty). Returns the row's index.
    int InsertRow(int index, const std::vector<std::wstring>& texts);
    void DeleteRow(int row);
    void DeleteAllRows();
    int RowCount() const;
    std::wstring Text(int row, int column) const;
    void SetText(int row, int column, std::wstring_view text);

    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    // Rows whose check box is set, in list order.
    std::vector<int> CheckedRows() const;
    // Selected rows, in list order.
    std::vector<int> SelectedRows() const;
    // Selects and focuses row alone (or nothing for -1) and scrolls it into view.
    void SelectOnly(int row);

    // The header's check box: set when no row is unchecked (an empty list included).
    bool HeaderChecked() const { return headerChecked_; }
    void UpdateHeaderCheck();

    // In-place editing of an editable cell: opened by a double click on it or by F2 (the first
    // editable column of the focused row); Enter or leaving the box keeps the text, Esc drops it.
    bool BeginEdit(int row, int column);
    bool IsEditing() const { return editor_ != nullptr; }
    HWND Editor() const { return editor_; }
    void EndEdit(bool keep);

    // Called after an in-place edit changed a cell's text.
    std::function<void(int row, int column, const std::wstring& text)> onEdited;
    // Called after a click on the header check box changed every row's check box.
    std::function<void(bool checked)> onHeaderCheck;
    // The colour of a cell's text; none for the list's own.
    std::function<std::optional<COLORREF>(int row, int column)> cellColour;

    // Handles the list's and its header's notifications: the header check box, fixed-width
    // columns, the start of an edit, info tips and cell colours. A result to return, or none
    // when the dialog should handle the notification itself.
    std::optional<LRESULT> OnNotify(const NMHDR& header);

  private:
    static LRESULT CALLBACK EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR data);
    void SetHeaderImage();
    int Scale(int pixels) const;

    HWND list_ = nullptr;
    Options options_;
    std::vector<Column> columns_;
    std::optional<CViewConfigSection> config_;
    UniqueImageList headerImages_;
    bool headerChecked_ = false;
    HWND editor_ = nullptr;
    int editRow_ = -1;
    int editColumn_ = -1;
    bool ending_ = false;
};

}  // namespace gridmate::ui
