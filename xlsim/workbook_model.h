// The data of the simulated Excel: workbooks, sheets, cells and window geometry, with a builder
// API so that test fixtures stay short. Cells are stored sparsely, row by row.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/variant.h"
#include "xlsim/address.h"

namespace xlsim {

using gridmate::Variant;

// The VT_ERROR code of a cell error value such as #DIV/0! (xlErrDiv0 2007).
enum class CellError : std::int32_t {
    Null = 2000,
    Div0 = 2007,
    Value = 2015,
    Ref = 2023,
    Name = 2029,
    Num = 2036,
    NA = 2042,
};
Variant ErrorValue(CellError error);

// One post of a threaded comment: the comment that starts the thread or a reply.
struct ThreadPost {
    std::u16string author;
    std::u16string text;
};

// A note (the classic comment), or a threaded comment when thread holds its posts. Excel shows a
// threaded comment through Range.Comment as a stand-in note whose text begins "[Threaded
// comment]" (ThreadedCommentText); giving that stand-in a text makes the cell's comment a note
// with that text, and the thread is gone.
struct CommentData {
    std::u16string text;
    bool visible = false;
    std::vector<ThreadPost> thread;

    bool IsThreaded() const { return !thread.empty(); }
    // What Comment.Text reads: the note's text, or the stand-in of the thread.
    std::u16string Text() const;
};

struct Cell {
    Variant value;                // Empty, Bool, Double, String or Error; a formula's result
    std::u16string formula;       // "=..." when the cell holds a formula
    std::u16string numberFormat;  // empty means General
    std::optional<CommentData> comment;

    bool HasContent() const { return !value.IsEmpty() || !formula.empty(); }
    bool IsUnused() const { return !HasContent() && numberFormat.empty() && !comment; }
};

// A picture or drawn shape floating over the cells of a sheet.
struct ShapeData {
    std::u16string name;
    CellRect at;  // the cells it covers
};

struct HyperlinkData {
    CellRect range;
    std::u16string address;
    std::u16string subAddress;
};

// Where a workbook window shows its grid and how far it is scrolled.
//
// A window may be split into two or four panes (frozen, or split to scroll each on its own): the
// top panes show splitRow rows from topRow, the left panes splitColumn columns from leftColumn,
// and the bottom-right pane, the one that scrolls, shows the cells from scrollRow and
// scrollColumn. Zoom scales every cell's pixels; point sizes (Range.Width, UsableWidth) stay.
struct WindowGeometry {
    std::int32_t scrollRow = 1;  // top-left visible cell of the bottom-right pane
    std::int32_t scrollColumn = 1;
    double screenX = 100;  // screen pixel of the grid's top-left visible cell
    double screenY = 200;
    double usableWidth = 768;  // points
    double usableHeight = 432;
    double pixelsPerPoint = 96.0 / 72.0;
    std::int32_t hwnd = 0x10010;
    double zoom = 100;  // percent, 10 to 400
    bool freezePanes = false;
    bool split = false;  // split into panes that each scroll (not frozen)
    std::int32_t splitRow = 0;
    std::int32_t splitColumn = 0;
    std::int32_t topRow = 1;
    std::int32_t leftColumn = 1;
    std::int32_t activePane = 0;  // the active pane's index, from 1; 0 for the last one

    bool HasPanes() const { return splitRow > 0 || splitColumn > 0; }
    // Freezes (or splits) the rows and columns at the top left of the view, as Excel does with
    // the cell below and right of them active: they stay in the top and left panes, the rest
    // scrolls on from there.
    void FreezePanes(std::int32_t rows, std::int32_t columns, bool frozen = true);
    // Back to one pane, scrolled where the top-left pane was.
    void RemovePanes();
};

class Sheet;

// One pane of a window as it shows a sheet: its first visible row and column (its scroll
// position), its last (partly) visible ones, and where it lies on the screen.
struct PaneGeometry {
    std::int32_t firstRow = 1;
    std::int32_t firstColumn = 1;
    std::int32_t lastRow = 1;
    std::int32_t lastColumn = 1;
    double screenX = 0;  // screen pixel of the pane's top-left corner
    double screenY = 0;
    double width = 0;  // screen pixels
    double height = 0;
    bool top = false;   // one of the top panes of a window split in rows
    bool left = false;  // one of the left panes of a window split in columns

    CellRect Visible() const { return {firstRow, firstColumn, lastRow, lastColumn}; }
};

// The panes of a window over a sheet, in Excel's order (top left, top right, bottom left, bottom
// right; one pane for a window that is not split), and the mapping of each: a distance in points
// from the sheet's edge to a screen pixel.
std::vector<PaneGeometry> PaneLayout(const WindowGeometry& window, const Sheet& sheet);
double PaneScreenX(const PaneGeometry& pane, const WindowGeometry& window, const Sheet& sheet,
                   double points);
double PaneScreenY(const PaneGeometry& pane, const WindowGeometry& window, const Sheet& sheet,
                   double points);

class Workbook;

class Sheet : public std::enable_shared_from_this<Sheet> {
  public:
    Sheet(std::u16string sheetName, bool chart, std::weak_ptr<Workbook> book)
        : name(std::move(sheetName)), isChart(chart), workbook(std::move(book)) {}

    // Builder: each takes an A1 address (one or several areas) and applies to all its cells.
    // A malformed address is a mistake in the test and aborts.
    Sheet& SetValue(std::u16string_view address, const Variant& value);
    Sheet& SetFormula(std::u16string_view address, std::u16string_view formula,
                      const Variant& result = {});
    Sheet& SetNumberFormat(std::u16string_view address, std::u16string_view format);
    Sheet& SetComment(std::u16string_view address, std::u16string_view text, bool visible = false);
    // A threaded comment of one post; AddReply adds a post to it.
    Sheet& SetThreadedComment(std::u16string_view address, std::u16string_view author,
                              std::u16string_view text);
    Sheet& AddReply(std::u16string_view address, std::u16string_view author,
                    std::u16string_view text);
    Sheet& AddHyperlink(std::u16string_view address, std::u16string_view linkAddress,
                        std::u16string_view subAddress = u"");
    Sheet& Merge(std::u16string_view address);
    Sheet& SetColumnWidth(std::int32_t column, double points);
    Sheet& SetRowHeight(std::int32_t row, double points);
    // Protection: on a protected sheet a locked cell (every cell, unless unlocked) cannot be
    // changed.
    Sheet& Protect(bool on = true);
    Sheet& Unlock(std::u16string_view address);
    // Sets the selection (and the active cell, its first cell) without raising events.
    Sheet& Select(std::u16string_view address);
    // A shape over the cells of address, and selecting it (the selection is then no range; the
    // active cell stays). Selecting cells takes the selection off the shape.
    Sheet& AddShape(std::u16string_view shapeName, std::u16string_view address);
    Sheet& SelectShape(std::u16string_view shapeName);
    // Fast path for large fixtures.
    Sheet& SetCellValue(std::int32_t row, std::int32_t column, const Variant& value);

    // Reading.
    const Cell* CellAt(std::int32_t row, std::int32_t column) const;
    Cell* CellAt(std::int32_t row, std::int32_t column);
    Cell& Touch(std::int32_t row, std::int32_t column);
    void Prune(std::int32_t row, std::int32_t column);
    // Stored value of the top-left cell of an address (Empty when the cell is unused).
    Variant ValueAt(std::u16string_view address) const;
    std::u16string FormulaAt(std::u16string_view address) const;
    // The bounding rectangle of every cell in use; A1 for an empty sheet.
    CellRect UsedRange() const;
    std::optional<CellRect> MergedAreaAt(std::int32_t row, std::int32_t column) const;
    bool IsLocked(std::int32_t row, std::int32_t column) const;
    // True when a range of several cells covers a merged area only in part: Excel refuses to
    // change part of a merged cell.
    bool CutsMergedArea(const std::vector<CellRect>& areas) const;
    // A cell of a merged area other than its top-left one: it holds nothing and shows nothing.
    bool IsHiddenMergedCell(std::int32_t row, std::int32_t column) const;
    // True when the sheet is protected and one of the cells is locked: Excel refuses to change
    // them.
    bool RefusesChanges(const std::vector<CellRect>& areas) const;

    // Geometry in points from the sheet's top-left corner.
    double ColumnLeft(std::int32_t column) const;
    double RowTop(std::int32_t row) const;
    double ColumnWidth(std::int32_t column) const;
    double RowHeight(std::int32_t row) const;

    // Calls f(row, column, cell) for stored cells inside the rectangle, row by row. Scans the
    // stored cells of the rectangle's rows, which is cheap for the sparse sheets of tests.
    template <typename F>
    void ForEachStoredCell(const CellRect& rect, F&& f) const {
        const std::uint64_t last = Key(rect.bottom, rect.right);
        for (auto it = cells.lower_bound(Key(rect.top, rect.left));
             it != cells.end() && it->first <= last; ++it) {
            const auto column = static_cast<std::int32_t>(it->first & 0xFFFF);
            if (column >= rect.left && column <= rect.right) {
                f(static_cast<std::int32_t>(it->first >> 16), column, it->second);
            }
        }
    }

    static std::uint64_t Key(std::int32_t row, std::int32_t column) {
        return (static_cast<std::uint64_t>(row) << 16) | static_cast<std::uint64_t>(column);
    }

    std::u16string name;
    bool isChart = false;
    std::weak_ptr<Workbook> workbook;
    std::map<std::uint64_t, Cell> cells;
    std::vector<CellRect> merged;
    bool contentsProtected = false;
    std::vector<CellRect> unlocked;
    std::vector<HyperlinkData> hyperlinks;
    std::map<std::int32_t, double> columnWidths;
    std::map<std::int32_t, double> rowHeights;
    double defaultColumnWidth = 48;  // 64 pixels at 96 dpi
    double defaultRowHeight = 15;    // 20 pixels at 96 dpi
    std::vector<CellRect> selection{CellRect::Cell(1, 1)};
    std::vector<ShapeData> shapes;
    std::optional<std::size_t> selectedShape;  // index into shapes
    std::int32_t activeRow = 1;
    std::int32_t activeColumn = 1;

  private:
    std::vector<CellRect> Parse(std::u16string_view address) const;
};

class Workbook : public std::enable_shared_from_this<Workbook> {
  public:
    Workbook(std::u16string bookName, std::u16string folder)
        : name(std::move(bookName)), path(std::move(folder)) {}

    Sheet& AddSheet(std::u16string_view sheetName);
    Sheet& AddChartSheet(std::u16string_view sheetName);
    Sheet* FindSheet(std::u16string_view sheetName) const;
    // Makes the sheet active without raising events.
    void SetActiveSheet(Sheet& sheet);
    std::u16string FullName() const;

    std::u16string name;
    std::u16string path;
    std::vector<std::shared_ptr<Sheet>> sheets;
    std::shared_ptr<Sheet> activeSheet;
    WindowGeometry window;
    // Workbook-level defined names and what each refers to ("Sheet2!$B$3").
    std::map<std::u16string, std::u16string> names;
};

}  // namespace xlsim
