/*
 * Holds the simulator's in-memory workbook: sheets hold a sparse map of cells keyed by row and
 * column, plus merges, protection, comments, hyperlinks, shapes, selection and custom row and
 * column sizes. The fixture setters take A1-style addresses, split them into rectangles and apply
 * the change to each cell, then prune entries left with nothing in them. A bad address aborts,
 * because it can only be a mistake in a test. Row and column sizes in points feed WindowGeometry's
 * pane handling and PaneLayout, which work out which rows and columns each pane shows and where on
 * screen it sits.
 */
#include "xlsim/workbook_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace xlsim {

Variant ErrorValue(CellError error) {
    // The error's number goes into the low bits of a fixed HRESULT prefix, so each CellError keeps
    // a distinct code.
    return Variant::Error(
        static_cast<gridmate::HResult>(0x800A0000u | static_cast<std::uint32_t>(error)));
}

std::vector<CellRect> Sheet::Parse(std::u16string_view address) const {
    auto ref = ParseReference(address);
    // Rejects text that does not parse, and also any address with a sheet prefix such as
    // "Sheet2!A1", because fixture addresses always refer to this sheet.
    if (!ref || !ref->sheet.empty()) {
        std::fprintf(stderr, "xlsim: bad fixture address '%s'\n",
                     gridmate::U16ToAscii(address).c_str());
        std::abort();
    }
    return ref->areas;
}

namespace {

template <typename F>
void ForEachCell(const std::vector<CellRect>& areas, F&& f) {
    for (const CellRect& a : areas) {
        for (std::int32_t r = a.top; r <= a.bottom; ++r) {
            for (std::int32_t c = a.left; c <= a.right; ++c) {
                f(r, c);
            }
        }
    }
}

}  // namespace

Sheet& Sheet::SetValue(std::u16string_view address, const Variant& value) {
    ForEachCell(Parse(address), [&](std::int32_t r, std::int32_t c) { SetCellValue(r, c, value); });
    return *this;
}

Sheet& Sheet::SetCellValue(std::int32_t row, std::int32_t column, const Variant& value) {
    Cell& cell = Touch(row, column);
    // A date is stored as its serial number. The formula is cleared, and the cell is removed again
    // if the new value leaves it unused.
    cell.value = value.IsDate() ? Variant(value.AsDouble()) : value;  // Excel stores doubles
    cell.formula.clear();
    Prune(row, column);
    return *this;
}

Sheet& Sheet::SetFormula(std::u16string_view address, std::u16string_view formula,
                         const Variant& result) {
    // The given result is stored as it is and nothing is evaluated. The cell is not pruned,
    // because it now holds a formula.
    ForEachCell(Parse(address), [&](std::int32_t r, std::int32_t c) {
        Cell& cell = Touch(r, c);
        cell.formula = std::u16string(formula);
        cell.value = result;
    });
    return *this;
}

Sheet& Sheet::SetNumberFormat(std::u16string_view address, std::u16string_view format) {
    ForEachCell(Parse(address), [&](std::int32_t r, std::int32_t c) {
        Touch(r, c).numberFormat = std::u16string(format);
        Prune(r, c);
    });
    return *this;
}

Sheet& Sheet::SetComment(std::u16string_view address, std::u16string_view text, bool visible) {
    ForEachCell(Parse(address), [&](std::int32_t r, std::int32_t c) {
        // Replaces any comment already on the cell, whether plain or threaded.
        Touch(r, c).comment = CommentData{std::u16string(text), visible, {}};
    });
    return *this;
}

Sheet& Sheet::SetThreadedComment(std::u16string_view address, std::u16string_view author,
                                 std::u16string_view text) {
    ForEachCell(Parse(address), [&](std::int32_t r, std::int32_t c) {
        // A threaded comment has no note text of its own and starts with a single post by the
        // author.
        Touch(r, c).comment =
            CommentData{{}, false, {ThreadPost{std::u16string(author), std::u16string(text)}}};
    });
    return *this;
}

Sheet& Sheet::AddReply(std::u16string_view address, std::u16string_view author,
                       std::u16string_view text) {
    ForEachCell(Parse(address), [&](std::int32_t r, std::int32_t c) {
        Cell& cell = Touch(r, c);
        if (!cell.comment || !cell.comment->IsThreaded()) {
            std::abort();  // a reply needs a thread: a mistake in the test
        }
        cell.comment->thread.push_back({std::u16string(author), std::u16string(text)});
    });
    return *this;
}

// The stand-in note of a thread, laid out as Excel lays it out: a heading, the warning that
// older versions show, then each post.
std::u16string CommentData::Text() const {
    // A plain note is returned as it is.
    if (!IsThreaded()) {
        return text;
    }
    std::u16string out =
        u"[Threaded comment]\n\nYour version of Excel allows you to read this threaded comment; "
        u"however, any edits to it will get removed if the file is opened in a newer version of "
        u"Excel.\n";
    for (std::size_t i = 0; i < thread.size(); ++i) {
        // The first post is headed "Comment" and each later post "Reply", each text indented by
        // four spaces. Two posts give "...\nComment:\n    first\nReply:\n    second".
        out += (i == 0 ? u"\nComment:\n    " : u"\nReply:\n    ") + thread[i].text;
    }
    return out;
}

Sheet& Sheet::AddHyperlink(std::u16string_view address, std::u16string_view linkAddress,
                           std::u16string_view subAddress) {
    // One hyperlink is stored for each rectangle of the address, not one for each cell.
    for (const CellRect& a : Parse(address)) {
        hyperlinks.push_back({a, std::u16string(linkAddress), std::u16string(subAddress)});
    }
    return *this;
}

Sheet& Sheet::Merge(std::u16string_view address) {
    // As Excel merges: only the top-left cell keeps its value.
    for (const CellRect& a : Parse(address)) {
        merged.push_back(a);
        for (std::int32_t r = a.top; r <= a.bottom; ++r) {
            for (std::int32_t c = a.left; c <= a.right; ++c) {
                // Cells that were never stored are skipped. Number formats and comments on the
                // covered cells stay; only values and formulas are cleared.
                if (Cell* cell = (r == a.top && c == a.left) ? nullptr : CellAt(r, c)) {
                    cell->value = Variant();
                    cell->formula.clear();
                    Prune(r, c);
                }
            }
        }
    }
    return *this;
}

bool Sheet::CutsMergedArea(const std::vector<CellRect>& areas) const {
    for (const CellRect& m : merged) {
        for (const CellRect& a : areas) {
            // A merged area is cut when an area of more than one cell overlaps it without covering
            // all of it. With A1:B2 merged, B2:C3 cuts it, while A1 on its own or A1:C3 does not.
            if (a.Intersects(m) && !a.Contains(m) && !(a.IsSingleCell())) {
                return true;
            }
        }
    }
    return false;
}

bool Sheet::IsHiddenMergedCell(std::int32_t row, std::int32_t column) const {
    const std::optional<CellRect> m = MergedAreaAt(row, column);
    // Only the top-left cell of a merged area is visible; every other cell inside it is hidden.
    return m && !(m->top == row && m->left == column);
}

Sheet& Sheet::Protect(bool on) {
    contentsProtected = on;
    return *this;
}

Sheet& Sheet::Unlock(std::u16string_view address) {
    // Every cell is locked unless it lies in one of these rectangles, and locking matters only
    // while the sheet is protected.
    for (const CellRect& a : Parse(address)) {
        unlocked.push_back(a);
    }
    return *this;
}

Sheet& Sheet::SetColumnWidth(std::int32_t column, double points) {
    columnWidths[column] = points;
    return *this;
}

Sheet& Sheet::SetRowHeight(std::int32_t row, double points) {
    rowHeights[row] = points;
    return *this;
}

Sheet& Sheet::AddShape(std::u16string_view shapeName, std::u16string_view address) {
    const std::vector<CellRect> areas = Parse(address);
    // A shape is anchored to the first rectangle of the address.
    shapes.push_back({std::u16string(shapeName), areas.front()});
    return *this;
}

Sheet& Sheet::SelectShape(std::u16string_view shapeName) {
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].name == shapeName) {
            selectedShape = i;
            return *this;
        }
    }
    std::abort();  // a mistake in the test
}

Sheet& Sheet::Select(std::u16string_view address) {
    // Selecting cells takes the selection away from any shape. The active cell becomes the
    // top-left of the first area.
    selectedShape.reset();
    selection = Parse(address);
    activeRow = selection.front().top;
    activeColumn = selection.front().left;
    return *this;
}

const Cell* Sheet::CellAt(std::int32_t row, std::int32_t column) const {
    auto it = cells.find(Key(row, column));
    return it == cells.end() ? nullptr : &it->second;
}

Cell* Sheet::CellAt(std::int32_t row, std::int32_t column) {
    auto it = cells.find(Key(row, column));
    return it == cells.end() ? nullptr : &it->second;
}

Cell& Sheet::Touch(std::int32_t row, std::int32_t column) {
    // Creates a default cell when the key is new. Callers that may leave it empty follow up with
    // Prune.
    return cells[Key(row, column)];
}

void Sheet::Prune(std::int32_t row, std::int32_t column) {
    auto it = cells.find(Key(row, column));
    if (it != cells.end() && it->second.IsUnused()) {
        cells.erase(it);
    }
}

Variant Sheet::ValueAt(std::u16string_view address) const {
    const CellRect a = Parse(address).front();
    const Cell* cell = CellAt(a.top, a.left);
    return cell ? cell->value : Variant();
}

std::u16string Sheet::FormulaAt(std::u16string_view address) const {
    const CellRect a = Parse(address).front();
    const Cell* cell = CellAt(a.top, a.left);
    return cell ? cell->formula : std::u16string();
}

CellRect Sheet::UsedRange() const {
    if (cells.empty()) {
        return CellRect::Cell(1, 1);
    }
    CellRect r{kMaxRows, kMaxColumns, 1, 1};
    // The row sits in the key's high 16 bits, so the first and last keys give the top and bottom
    // rows. Columns sit in the low bits and must be scanned. A sheet with no cells reports A1.
    r.top = static_cast<std::int32_t>(cells.begin()->first >> 16);
    r.bottom = static_cast<std::int32_t>(cells.rbegin()->first >> 16);
    for (const auto& [key, cell] : cells) {
        const auto column = static_cast<std::int32_t>(key & 0xFFFF);
        r.left = std::min(r.left, column);
        r.right = std::max(r.right, column);
    }
    return r;
}

std::optional<CellRect> Sheet::MergedAreaAt(std::int32_t row, std::int32_t column) const {
    for (const CellRect& m : merged) {
        if (m.Contains(row, column)) {
            return m;
        }
    }
    return std::nullopt;
}

bool Sheet::IsLocked(std::int32_t row, std::int32_t column) const {
    for (const CellRect& u : unlocked) {
        if (u.Contains(row, column)) {
            return false;
        }
    }
    return true;
}

bool Sheet::RefusesChanges(const std::vector<CellRect>& areas) const {
    if (!contentsProtected) {
        return false;
    }
    for (const CellRect& a : areas) {
        // Locked unless the unlocked rectangles cover every cell of the area.
        std::int64_t covered = 0;
        for (const CellRect& u : unlocked) {
            // The sum of the overlaps is only a quick test. Overlapping unlocked rectangles can
            // add up to the area's size without covering it, so each cell is checked as well.
            if (auto part = Intersection(a, u)) {
                covered += part->CellCount();
            }
        }
        if (covered < a.CellCount()) {
            return true;
        }
        for (std::int32_t r = a.top; r <= a.bottom; ++r) {
            for (std::int32_t c = a.left; c <= a.right; ++c) {
                if (IsLocked(r, c)) {
                    return true;
                }
            }
        }
    }
    return false;
}

double Sheet::ColumnWidth(std::int32_t column) const {
    auto it = columnWidths.find(column);
    return it == columnWidths.end() ? defaultColumnWidth : it->second;
}

double Sheet::RowHeight(std::int32_t row) const {
    auto it = rowHeights.find(row);
    return it == rowHeights.end() ? defaultRowHeight : it->second;
}

double Sheet::ColumnLeft(std::int32_t column) const {
    // Starts from the default width of every earlier column, then adds each custom width's
    // difference from the default. With a default of 48 and column 2 set to 60, ColumnLeft(4) =
    // 3*48 + 12 = 156. The loop stops at the first entry at or past column, so entries must come
    // in column order.
    double left = (column - 1) * defaultColumnWidth;
    for (auto it = columnWidths.begin(); it != columnWidths.end() && it->first < column; ++it) {
        left += it->second - defaultColumnWidth;
    }
    return left;
}

double Sheet::RowTop(std::int32_t row) const {
    // Works the same way as ColumnLeft, with row heights.
    double top = (row - 1) * defaultRowHeight;
    for (auto it = rowHeights.begin(); it != rowHeights.end() && it->first < row; ++it) {
        top += it->second - defaultRowHeight;
    }
    return top;
}

Sheet& Workbook::AddSheet(std::u16string_view sheetName) {
    sheets.push_back(std::make_shared<Sheet>(std::u16string(sheetName), false, weak_from_this()));
    // The first sheet added, worksheet or chart, becomes the active one.
    if (!activeSheet) {
        activeSheet = sheets.back();
    }
    return *sheets.back();
}

Sheet& Workbook::AddChartSheet(std::u16string_view sheetName) {
    sheets.push_back(std::make_shared<Sheet>(std::u16string(sheetName), true, weak_from_this()));
    if (!activeSheet) {
        activeSheet = sheets.back();
    }
    return *sheets.back();
}

Sheet* Workbook::FindSheet(std::u16string_view sheetName) const {
    for (const auto& s : sheets) {
        if (s->name == sheetName) {
            return s.get();
        }
    }
    return nullptr;
}

void Workbook::SetActiveSheet(Sheet& sheet) {
    // shared_from_this needs the sheet to be held by a shared_ptr, which AddSheet and
    // AddChartSheet provide.
    activeSheet = sheet.shared_from_this();
}

std::u16string Workbook::FullName() const {
    return path.empty() ? name : path + u"\\" + name;
}

void WindowGeometry::FreezePanes(std::int32_t rows, std::int32_t columns, bool frozen) {
    // Existing panes are removed first, so the scroll position is the unsplit one. That position
    // becomes the first row and column of the fixed part, and scrolling resumes past it. For
    // example, scrollRow 5 with rows 2 gives topRow 5, splitRow 2 and scrollRow 7. Negative counts
    // become 0, and neither flag is set unless a split remains.
    RemovePanes();
    topRow = scrollRow;
    leftColumn = scrollColumn;
    splitRow = std::max(0, rows);
    splitColumn = std::max(0, columns);
    scrollRow += splitRow;
    scrollColumn += splitColumn;
    freezePanes = frozen && HasPanes();
    split = !frozen && HasPanes();
    activePane = 0;
}

void WindowGeometry::RemovePanes() {
    if (HasPanes()) {
        // Scrolls back to the fixed part's first row or column along each axis that was split, so
        // the view does not jump.
        scrollRow = splitRow > 0 ? topRow : scrollRow;
        scrollColumn = splitColumn > 0 ? leftColumn : scrollColumn;
    }
    splitRow = splitColumn = 0;
    topRow = leftColumn = 1;
    freezePanes = split = false;
    activePane = 0;
}

namespace {

double Scale(const WindowGeometry& g) {
    return g.pixelsPerPoint * g.zoom / 100.0;
}

// The last row (or column) from first that is at least partly inside a span of points.
template <typename Size>
std::int32_t LastInside(std::int32_t first, double points, std::int32_t max, Size&& size) {
    std::int32_t last = first;
    // Adds sizes until they reach the span, so a partly visible last row still counts, and stops
    // at max. With rows 15 points high and a span of 40: 15, 30, then 45, so the last row is first
    // + 2.
    for (double used = size(last); used < points && last < max;) {
        ++last;
        used += size(last);
    }
    return last;
}

}  // namespace

std::vector<PaneGeometry> PaneLayout(const WindowGeometry& g, const Sheet& sheet) {
    const double scale = Scale(g);
    // The heights of the fixed rows and the widths of the fixed columns, in screen pixels at the
    // current zoom.
    const double topHeight =
        g.splitRow > 0 ? (sheet.RowTop(g.topRow + g.splitRow) - sheet.RowTop(g.topRow)) * scale : 0;
    const double leftWidth =
        g.splitColumn > 0
            ? (sheet.ColumnLeft(g.leftColumn + g.splitColumn) - sheet.ColumnLeft(g.leftColumn)) *
                  scale
            : 0;
    const double width = g.usableWidth * g.pixelsPerPoint;
    const double height = g.usableHeight * g.pixelsPerPoint;
    // The sheet's points the panes that scroll have room for, counted without pixels so that
    // cells that fit exactly are not taken for cut.
    const double topPoints =
        g.splitRow > 0 ? sheet.RowTop(g.topRow + g.splitRow) - sheet.RowTop(g.topRow) : 0;
    const double leftPoints = g.splitColumn > 0 ? sheet.ColumnLeft(g.leftColumn + g.splitColumn) -
                                                      sheet.ColumnLeft(g.leftColumn)
                                                : 0;
    // Usable screen points are turned into sheet points by undoing the zoom, less the fixed part.
    // At zoom 200, a usable height of 300 leaves 150 sheet points.
    const double roomDown = g.usableHeight * 100.0 / g.zoom - topPoints;
    const double roomAcross = g.usableWidth * 100.0 / g.zoom - leftPoints;
    std::vector<PaneGeometry> panes;
    // Panes come out in the order top-left, top-right, bottom-left, bottom-right, and only those a
    // split creates are included: one pane with no split, up to four with both.
    for (const bool top : {true, false}) {
        if (top && g.splitRow <= 0) {
            continue;
        }
        for (const bool left : {true, false}) {
            if (left && g.splitColumn <= 0) {
                continue;
            }
            PaneGeometry p;
            p.top = top && g.splitRow > 0;
            p.left = left && g.splitColumn > 0;
            p.firstRow = p.top ? g.topRow : g.scrollRow;
            p.firstColumn = p.left ? g.leftColumn : g.scrollColumn;
            p.screenX = g.screenX + (p.left ? 0 : leftWidth);
            p.screenY = g.screenY + (p.top ? 0 : topHeight);
            p.width = p.left ? leftWidth : std::max(0.0, width - leftWidth);
            p.height = p.top ? topHeight : std::max(0.0, height - topHeight);
            // Fixed panes end exactly at the split. Scrolling panes end at the last row or column
            // that is at least partly visible.
            p.lastRow = p.top ? g.topRow + g.splitRow - 1
                              : LastInside(p.firstRow, roomDown, kMaxRows,
                                           [&](std::int32_t r) { return sheet.RowHeight(r); });
            p.lastColumn = p.left
                               ? g.leftColumn + g.splitColumn - 1
                               : LastInside(p.firstColumn, roomAcross, kMaxColumns,
                                            [&](std::int32_t c) { return sheet.ColumnWidth(c); });
            panes.push_back(p);
        }
    }
    return panes;
}

double PaneScreenX(const PaneGeometry& pane, const WindowGeometry& g, const Sheet& sheet,
                   double points) {
    // Turns a position in sheet points into a screen x relative to the pane's first column, so
    // positions left of the pane come out before its screenX.
    return pane.screenX + (points - sheet.ColumnLeft(pane.firstColumn)) * Scale(g);
}

double PaneScreenY(const PaneGeometry& pane, const WindowGeometry& g, const Sheet& sheet,
                   double points) {
    return pane.screenY + (points - sheet.RowTop(pane.firstRow)) * Scale(g);
}

}  // namespace xlsim
