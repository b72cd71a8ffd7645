/*
 * Paints a workbook's active sheet in the grid window and turns mouse and keyboard input into
 * selections, scrolls, cell edits and sheet switches, raising the matching events through
 * ExcelSim. All geometry comes from the shared WindowGeometry: Panes turns it into pane rectangles
 * in client pixels, and ColumnX and RowY measure through the pane being painted (painting_) or
 * else the scrolling pane. The view keeps per-sheet selection, active cell and scroll in states_,
 * plus copies of what it last saw. A 50 ms timer runs Sync to take up changes made from outside
 * the view. Publish writes the view's scroll and screen position back, but only while this
 * window's handle is the one recorded. Cell and tab edits use a subclassed EDIT child that EndEdit
 * commits.
 */
#include "xlsim/win/grid_view.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/formula_calc.h"
#include "xlsim/number_format.h"

namespace xlsim::host {

namespace {

namespace xl = gridmate::excel;

constexpr COLORREF kGridline = RGB(218, 220, 221);
constexpr COLORREF kCellBackground = RGB(255, 255, 255);
constexpr COLORREF kSelectedFill = RGB(214, 228, 244);
constexpr COLORREF kHeaderFill = RGB(243, 243, 243);
constexpr COLORREF kHeaderSelected = RGB(211, 219, 228);
constexpr COLORREF kHeaderLine = RGB(196, 196, 196);
constexpr COLORREF kHeaderText = RGB(68, 68, 68);
constexpr COLORREF kSelectionBorder = RGB(16, 124, 65);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kLinkText = RGB(5, 99, 193);
constexpr COLORREF kCommentMark = RGB(192, 0, 0);
constexpr COLORREF kTabStrip = RGB(230, 230, 230);
constexpr COLORREF kTabActive = RGB(255, 255, 255);
constexpr COLORREF kTabText = RGB(51, 51, 51);
constexpr COLORREF kFreezeLine = RGB(160, 160, 160);

// The timer drives Sync, so a change made by the add-in shows on screen within about 50 ms.
constexpr UINT_PTR kSyncTimer = 1;
constexpr UINT kSyncMilliseconds = 50;
// Identifies the subclass installed on the editor so that it can be removed again.
constexpr UINT_PTR kEditorSubclass = 1;

std::wstring Wide(std::u16string_view text) {
    // Each UTF-16 unit becomes one wchar_t, which is 16 bits on Windows, so surrogate pairs pass
    // through unchanged.
    return std::wstring(text.begin(), text.end());
}

std::u16string U16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string Address(const std::vector<CellRect>& areas) {
    // All selection areas become one address string, as used for the Range object of the selection
    // event and for clearing cells with Delete.
    return FormatAreas(areas, AddressStyle{});
}

bool IsValidSheetName(const std::u16string& name, std::u16string& error) {
    // Lengths count UTF-16 units; a name of 32 units fails here.
    if (name.empty() || name.size() > 31) {
        error = u"A sheet name has 1 to 31 characters.";
        return false;
    }
    if (name.find_first_of(u":\\/?*[]") != std::u16string::npos) {
        error = u"A sheet name cannot hold any of : \\ / ? * [ ]";
        return false;
    }
    if (name.front() == u'\'' || name.back() == u'\'') {
        error = u"A sheet name cannot begin or end with an apostrophe.";
        return false;
    }
    return true;
}

// Only ASCII letters are folded: "Sheet1" and "SHEET1" match, but non-ASCII letters must match
// exactly.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

GridView::GridView(ExcelSim& excel, Workbook& book) : excel_(excel), book_(book) {
    // Each sheet starts with its stored selection and active cell; per-sheet scroll positions keep
    // SheetState's defaults until the user leaves the sheet, while the view itself starts at the
    // workbook window's scroll.
    sheet_ = book.activeSheet.get();
    for (const auto& sheet : book.sheets) {
        SheetState state;
        state.selection = sheet->selection;
        state.activeRow = sheet->activeRow;
        state.activeColumn = sheet->activeColumn;
        states_[sheet.get()] = state;
    }
    scrollRow_ = book.window.scrollRow;
    scrollColumn_ = book.window.scrollColumn;
}

GridView::~GridView() {
    // The sync timer stops, and the grid's user data is cleared so GridProc no longer reaches the
    // owner of this view.
    if (grid_ != nullptr && IsWindow(grid_)) {
        KillTimer(grid_, kSyncTimer);
        SetWindowLongPtrW(grid_, GWLP_USERDATA, 0);
    }
}

void GridView::Attach(HWND grid) {
    grid_ = grid;
    // The root is the top-level window, whose handle TakeWindow and Publish compare with the one
    // recorded in the workbook window.
    main_ = GetAncestor(grid, GA_ROOT);
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The fonts are 10 points at the screen's dpi; at 96 dpi, MakeUiFont sets a height of
    // -MulDiv(10, 96, 72), which is -13 pixels.
    font_ = MakeUiFont(10, dpi_);
    boldFont_ = MakeUiFont(10, dpi_, FW_BOLD);
    linkFont_ = MakeUiFont(10, dpi_, FW_NORMAL, true);
    SetTimer(grid_, kSyncTimer, kSyncMilliseconds, nullptr);
    Layout();
}

Sheet& GridView::ActiveSheet() const {
    // The view's own sheet wins; the workbook's active sheet is used only before the view has one.
    return sheet_ != nullptr ? *sheet_ : *book_.activeSheet;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void GridView::Layout() {
    RECT client{};
    GetClientRect(grid_, &client);
    // The header and tab sizes are 96-dpi values scaled to the screen; at 144 dpi each is 1.5
    // times as large.
    const int rowHeader = MulDiv(kRowHeaderWidth, dpi_, 96);
    const int columnHeader = MulDiv(kColumnHeaderHeight, dpi_, 96);
    const int tabStrip = MulDiv(kTabStripHeight, dpi_, 96);
    // cells_ runs from the row header to the right edge and from the column header down to the tab
    // strip; the max calls keep it from turning inside out in a tiny window.
    cells_ = {rowHeader, columnHeader, std::max<LONG>(client.right, rowHeader),
              std::max<LONG>(client.bottom - tabStrip, columnHeader)};
    tabs_ = {0, cells_.bottom, client.right, client.bottom};
    Publish();
    UpdateScrollBars();
}

// What the add-in reads: the screen pixel of the first visible cell, the scroll position, the
// usable size in points (the grid window's client area, headings included, tabs excluded) and the
// screen's pixels per point.
void GridView::Publish() {
    if (grid_ == nullptr ||
        book_.window.hwnd != static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(main_))) {
        return;  // another window of the workbook holds the workbook window's state
    }
    POINT origin{cells_.left, cells_.top};
    ClientToScreen(grid_, &origin);
    WindowGeometry& g = book_.window;
    g.screenX = origin.x;
    g.screenY = origin.y;
    g.scrollRow = scrollRow_;
    g.scrollColumn = scrollColumn_;
    // Zoom is left out of the published pixels per point. At 96 dpi it is 1.333, so cells_.right
    // of 800 gives a usable width of 600 points.
    g.pixelsPerPoint = dpi_ / 72.0;
    g.usableWidth = cells_.right / g.pixelsPerPoint;
    g.usableHeight = cells_.bottom / g.pixelsPerPoint;
}

double GridView::PixelsPerPoint() const {
    // Includes the zoom: 96 dpi at 150% gives 96 * 150 / 100 / 72 = 2 pixels per point.
    return dpi_ * book_.window.zoom / 100.0 / 72.0;
}

int GridView::ColumnXIn(const PaneArea& pane, std::int32_t column) const {
    const Sheet& s = ActiveSheet();
    // The offset is measured in points from the pane's first column. Example: pane first column 3,
    // columns 3 and 4 each 48 points, 2 pixels per point: column 5 sits 192 pixels right of the
    // pane's left. Columns before the pane's first get negative offsets.
    return pane.client.left +
           static_cast<int>(std::lround((s.ColumnLeft(column) - s.ColumnLeft(pane.firstColumn)) *
                                        PixelsPerPoint()));
}

int GridView::RowYIn(const PaneArea& pane, std::int32_t row) const {
    const Sheet& s = ActiveSheet();
    return pane.client.top + static_cast<int>(std::lround(
                                 (s.RowTop(row) - s.RowTop(pane.firstRow)) * PixelsPerPoint()));
}

int GridView::ColumnX(std::int32_t column) const {
    // During Paint, painting_ points at the pane being drawn, so the same paint code measures
    // correctly in every pane.
    return ColumnXIn(painting_ != nullptr ? *painting_ : ScrollingPane(), column);
}

int GridView::RowY(std::int32_t row) const {
    return RowYIn(painting_ != nullptr ? *painting_ : ScrollingPane(), row);
}

std::int32_t GridView::FirstScrollRow() const {
    const WindowGeometry& g = book_.window;
    // With frozen rows the scrolling part starts after them: topRow 1 with splitRow 3 gives 4. A
    // split that is not frozen can scroll to row 1.
    return g.freezePanes && g.splitRow > 0 ? g.topRow + g.splitRow : 1;
}

std::int32_t GridView::FirstScrollColumn() const {
    const WindowGeometry& g = book_.window;
    return g.freezePanes && g.splitColumn > 0 ? g.leftColumn + g.splitColumn : 1;
}

std::vector<GridView::PaneArea> GridView::Panes() const {
    // xlsim's layout of the panes, in client pixels of this view.
    WindowGeometry g = book_.window;
    g.scrollRow = scrollRow_;
    g.scrollColumn = scrollColumn_;
    // The origin is put at cells_ in client coordinates instead of on the screen, so PaneLayout's
    // rectangles come out as client pixels.
    g.screenX = cells_.left;
    g.screenY = cells_.top;
    g.pixelsPerPoint = dpi_ / 72.0;
    // Unlike Publish, the size here leaves the headings out.
    g.usableWidth = (cells_.right - cells_.left) / g.pixelsPerPoint;
    g.usableHeight = (cells_.bottom - cells_.top) / g.pixelsPerPoint;
    std::vector<PaneArea> out;
    for (const PaneGeometry& p : PaneLayout(g, ActiveSheet())) {
        PaneArea a;
        a.client = {static_cast<LONG>(std::lround(p.screenX)),
                    static_cast<LONG>(std::lround(p.screenY)),
                    static_cast<LONG>(std::lround(p.screenX + p.width)),
                    static_cast<LONG>(std::lround(p.screenY + p.height))};
        a.firstRow = p.firstRow;
        a.firstColumn = p.firstColumn;
        a.lastRow = p.lastRow;
        a.lastColumn = p.lastColumn;
        a.top = p.top;
        a.left = p.left;
        out.push_back(a);
    }
    return out;
}

GridView::PaneArea GridView::ScrollingPane() const {
    const WindowGeometry& g = book_.window;
    const Sheet& s = ActiveSheet();
    PaneArea a;
    a.client = cells_;
    if (g.splitRow > 0) {
        // The scrolling pane starts below the split rows: topRow 1 and splitRow 2 with rows of 15
        // points at 2 pixels per point move its top down by 60 pixels.
        a.client.top += static_cast<LONG>(
            std::lround((s.RowTop(g.topRow + g.splitRow) - s.RowTop(g.topRow)) * PixelsPerPoint()));
    }
    if (g.splitColumn > 0) {
        a.client.left += static_cast<LONG>(
            std::lround((s.ColumnLeft(g.leftColumn + g.splitColumn) - s.ColumnLeft(g.leftColumn)) *
                        PixelsPerPoint()));
    }
    a.firstRow = scrollRow_;
    a.firstColumn = scrollColumn_;
    return a;
}

RECT GridView::CellPixels(std::int32_t row, std::int32_t column) const {
    // Through the pane that shows the cell (the frozen ones first), else the one that scrolls.
    PaneArea pane = ScrollingPane();
    for (const PaneArea& p : Panes()) {
        if (row >= p.firstRow && row <= p.lastRow && column >= p.firstColumn &&
            column <= p.lastColumn) {
            pane = p;
            break;
        }
    }
    // A cell's right and bottom edges are where the next column and the next row begin.
    return {ColumnXIn(pane, column), RowYIn(pane, row), ColumnXIn(pane, column + 1),
            RowYIn(pane, row + 1)};
}

std::int32_t GridView::LastVisibleRow() const {
    std::int32_t row = scrollRow_;
    // A row that is only partly shown at the bottom still counts as visible.
    while (row < kMaxRows && RowY(row + 1) < cells_.bottom) {
        ++row;
    }
    return row;
}

std::int32_t GridView::LastVisibleColumn() const {
    std::int32_t column = scrollColumn_;
    while (column < kMaxColumns && ColumnX(column + 1) < cells_.right) {
        ++column;
    }
    return column;
}

std::optional<std::pair<std::int32_t, std::int32_t>> GridView::CellAt(POINT p) const {
    // Points outside the cell area, such as headings or tabs, give no cell.
    if (!PtInRect(&cells_, p)) {
        return std::nullopt;
    }
    PaneArea pane = ScrollingPane();
    for (const PaneArea& candidate : Panes()) {
        if (PtInRect(&candidate.client, p)) {
            pane = candidate;
            break;
        }
    }
    std::int32_t row = pane.firstRow;
    // Worked example: pane first row 10 with its top at y 100 and rows 20 pixels high, click at y
    // 145: row 11 starts at 120 and row 12 at 140, both not past 145, and row 13 starts at 160, so
    // the result is row 12.
    while (row < kMaxRows && RowYIn(pane, row + 1) <= p.y) {
        ++row;
    }
    std::int32_t column = pane.firstColumn;
    while (column < kMaxColumns && ColumnXIn(pane, column + 1) <= p.x) {
        ++column;
    }
    return std::make_pair(row, column);
}

RECT GridView::TabRect(std::size_t index) const {
    HDC dc = GetDC(grid_);
    // Every tab is measured in the bold font, the one the active tab is drawn in, so a tab fits
    // its name whichever tab is active.
    SelectedObject font(dc, boldFont_.Get());
    const int pad = MulDiv(14, dpi_, 96);
    int x = tabs_.left + MulDiv(8, dpi_, 96);
    RECT rect{};
    for (std::size_t i = 0; i < book_.sheets.size(); ++i) {
        const std::wstring name = Wide(book_.sheets[i]->name);
        SIZE size{};
        GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size);
        // Each tab is its name's width plus 14 scaled pixels on each side; the first starts 8
        // pixels in, and tabs are 1 pixel apart.
        const RECT tab{x, tabs_.top, x + size.cx + 2 * pad, tabs_.bottom - MulDiv(3, dpi_, 96)};
        if (i == index) {
            rect = tab;
            break;
        }
        x = tab.right + 1;
    }
    ReleaseDC(grid_, dc);
    // An index past the last sheet gives an empty rectangle.
    return rect;
}

void GridView::UpdateScrollBars() {
    const Sheet& s = ActiveSheet();
    const CellRect used = s.UsedRange();
    const std::int32_t rows = std::max(1, LastVisibleRow() - scrollRow_);
    const std::int32_t columns = std::max(1, LastVisibleColumn() - scrollColumn_);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 1;
    // The range reaches one page past the larger of the used range's end and the current scroll.
    // Example: scroll row 1, LastVisibleRow 31 (30 rows), used range ending at row 40: nMax 70,
    // page 30.
    info.nMax = std::min(kMaxRows, std::max(used.bottom, scrollRow_) + rows);
    info.nPage = static_cast<UINT>(rows);
    info.nPos = scrollRow_;
    SetScrollInfo(grid_, SB_VERT, &info, TRUE);
    info.nMax = std::min(kMaxColumns, std::max(used.right, scrollColumn_) + columns);
    info.nPage = static_cast<UINT>(columns);
    info.nPos = scrollColumn_;
    SetScrollInfo(grid_, SB_HORZ, &info, TRUE);
}

void GridView::Scroll(bool vertical, std::int32_t position) {
    // Frozen rows and columns stay; the rest cannot scroll over them.
    if (vertical) {
        // Clamping keeps the scrolling part from moving over frozen rows and past the sheet's last
        // row.
        position = std::clamp(position, FirstScrollRow(), kMaxRows);
        // An unchanged position returns early, so it causes no publish and no repaint.
        if (position == scrollRow_) {
            return;
        }
        scrollRow_ = position;
    } else {
        position = std::clamp(position, FirstScrollColumn(), kMaxColumns);
        if (position == scrollColumn_) {
            return;
        }
        scrollColumn_ = position;
    }
    Publish();
    UpdateScrollBars();
    // No erase is asked for; Paint covers the whole client area.
    InvalidateRect(grid_, nullptr, FALSE);
}

void GridView::ScrollTo(std::int32_t row, std::int32_t column) {
    // Each call may publish and repaint on its own.
    Scroll(true, row);
    Scroll(false, column);
}

void GridView::EnsureVisible(std::int32_t row, std::int32_t column) {
    const Sheet& s = ActiveSheet();
    const double ppp = PixelsPerPoint();
    const WindowGeometry& g = book_.window;
    const PaneArea pane = ScrollingPane();
    // A cell of the frozen rows (or columns) shows whatever the rest is scrolled to.
    const bool frozenRow =
        g.freezePanes && g.splitRow > 0 && row >= g.topRow && row < g.topRow + g.splitRow;
    const bool frozenColumn = g.freezePanes && g.splitColumn > 0 && column >= g.leftColumn &&
                              column < g.leftColumn + g.splitColumn;
    // Rows inside the frozen band never cause a scroll.
    if (!frozenRow && row < scrollRow_) {
        // A row above the view becomes the first row shown.
        Scroll(true, row);
    } else if (!frozenRow && RowY(row + 1) > cells_.bottom) {
        // The highest top row that still shows the row whole.
        std::int32_t top = row;
        while (top > FirstScrollRow() &&
               (s.RowTop(row + 1) - s.RowTop(top - 1)) * ppp <= cells_.bottom - pane.client.top) {
            --top;
        }
        Scroll(true, top);
    }
    if (!frozenColumn && column < scrollColumn_) {
        Scroll(false, column);
    } else if (!frozenColumn && ColumnX(column + 1) > cells_.right) {
        std::int32_t left = column;
        while (left > FirstScrollColumn() &&
               (s.ColumnLeft(column + 1) - s.ColumnLeft(left - 1)) * ppp <=
                   cells_.right - pane.client.left) {
            --left;
        }
        Scroll(false, left);
    }
}

// ---------------------------------------------------------------------------------------------
// Window state and events

void GridView::Raise(DispId event, std::vector<Variant> args) {
    // ExcelSim delivers the event to whoever listens, the add-in included.
    excel_.Raise(event, std::move(args));
}

std::vector<CellRect> GridView::SelectionAreas() const {
    return ActiveSheet().selection;
}

void GridView::TakeWindow(HWND main) {
    main_ = main;
    Workbook* previous = excel_.ActiveWorkbook();
    // The handle is kept in the 32-bit form the workbook window stores, so comparisons with
    // book_.window.hwnd match.
    const auto hwnd = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(main));
    const bool sameWindow = book_.window.hwnd == hwnd && previous == &book_;
    if (sameWindow) {
        // xlsim's state is this window's: what the add-in (or a dialog) changed while the window
        // was not in front stays, and the view follows it.
        Sync();
        return;
    }
    // The handle must be recorded before Publish, which writes nothing while another window's
    // handle is recorded.
    book_.window.hwnd = hwnd;
    if (sheet_ != nullptr) {
        // The view's sheet and its saved selection and active cell go back into the workbook,
        // since another window may have changed them.
        book_.SetActiveSheet(*sheet_);
        const SheetState& state = states_[sheet_];
        sheet_->selection = state.selection;
        sheet_->activeRow = state.activeRow;
        sheet_->activeColumn = state.activeColumn;
    }
    Publish();
    // Recording what is current now keeps the next Sync from treating it as an outside change and
    // scrolling to the active cell.
    seenSelection_ = ActiveSheet().selection;
    seenSheet_ = &ActiveSheet();
    // Workbook events are raised only when the active workbook changes; WindowActivate is raised
    // every time.
    if (previous != &book_) {
        if (previous != nullptr) {
            Raise(xl::event::kWorkbookDeactivate, {excel_.WorkbookObject(*previous)});
        }
        excel_.SetActiveWorkbook(book_);
        Raise(xl::event::kWorkbookActivate, {excel_.WorkbookObject(book_)});
    }
    Raise(xl::event::kWindowActivate, {excel_.WorkbookObject(book_), excel_.WindowObject(book_)});
}

void GridView::LeaveWindow() {
    if (sheet_ == nullptr) {
        return;
    }
    // The selection saved here is what TakeWindow puts back when this window comes to the front
    // again.
    SheetState& state = states_[sheet_];
    state.selection = sheet_->selection;
    state.activeRow = sheet_->activeRow;
    state.activeColumn = sheet_->activeColumn;
}

void GridView::Sync() {
    // Same guard as Publish: while another window of the workbook holds the geometry, this view
    // leaves it alone.
    if (grid_ == nullptr ||
        book_.window.hwnd != static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(main_))) {
        return;
    }
    // The add-in (or a test) scrolled, froze or split the window or zoomed it.
    const WindowGeometry& g = book_.window;
    // Publish writes the view's own scroll into the geometry, so a difference here comes from
    // elsewhere; the other fields are compared with the copy taken when they last changed.
    if (g.scrollRow != scrollRow_ || g.scrollColumn != scrollColumn_ ||
        g.zoom != seenWindow_.zoom || g.splitRow != seenWindow_.splitRow ||
        g.splitColumn != seenWindow_.splitColumn || g.topRow != seenWindow_.topRow ||
        g.leftColumn != seenWindow_.leftColumn || g.freezePanes != seenWindow_.freezePanes) {
        seenWindow_ = g;
        scrollRow_ = g.scrollRow;
        scrollColumn_ = g.scrollColumn;
        UpdateScrollBars();
        InvalidateRect(grid_, nullptr, FALSE);
    }
    Sheet* active = book_.activeSheet.get();
    bool changed = false;
    if (active != nullptr && active != sheet_) {
        // The add-in (or a dialog) activated another sheet.
        if (sheet_ != nullptr) {
            // The old sheet's scroll is saved so it comes back when that sheet is shown again.
            SheetState& old = states_[sheet_];
            old.scrollRow = scrollRow_;
            old.scrollColumn = scrollColumn_;
        }
        sheet_ = active;
        const SheetState& state = states_[sheet_];
        scrollRow_ = state.scrollRow;
        scrollColumn_ = state.scrollColumn;
        changed = true;
    }
    const Sheet& sheet = ActiveSheet();
    // The selection is compared by value, so assigning an identical selection does not count as a
    // change.
    if (changed || seenSheet_ != &sheet || seenSelection_ != sheet.selection) {
        seenSheet_ = &sheet;
        seenSelection_ = sheet.selection;
        SheetState& state = states_[sheet_];
        state.selection = sheet.selection;
        state.activeRow = sheet.activeRow;
        state.activeColumn = sheet.activeColumn;
        EnsureVisible(sheet.activeRow, sheet.activeColumn);
        Publish();
        UpdateScrollBars();
        InvalidateRect(grid_, nullptr, FALSE);
    }
}

void GridView::UserSelect(std::vector<CellRect> areas, std::int32_t activeRow,
                          std::int32_t activeColumn) {
    Sheet& sheet = ActiveSheet();
    // Making the sheet ExcelSim's active one first raises the sheet events before the selection
    // event.
    if (excel_.ActiveSheet() != &sheet) {
        excel_.UserActivateSheet(sheet);
    }
    sheet.selection = std::move(areas);
    sheet.activeRow = activeRow;
    sheet.activeColumn = activeColumn;
    SheetState& state = states_[&sheet];
    state.selection = sheet.selection;
    state.activeRow = activeRow;
    state.activeColumn = activeColumn;
    // The new selection is marked as seen so the next Sync does not act on it again.
    seenSelection_ = sheet.selection;
    seenSheet_ = &sheet;
    // Excel scrolls the active cell into view before it tells anyone about the selection.
    EnsureVisible(activeRow, activeColumn);
    InvalidateRect(grid_, nullptr, FALSE);
    // The grid is repainted right away, so the selection event is raised with the new selection
    // already on screen.
    UpdateWindow(grid_);
    Raise(xl::event::kSheetSelectionChange,
          {excel_.SheetObject(sheet), excel_.RangeObject(sheet, Address(sheet.selection))});
}

void GridView::UserActivateSheet(Sheet& sheet) {
    if (&sheet == sheet_) {
        return;
    }
    if (editor_ != nullptr) {
        // An open edit is committed first, so it goes into the sheet it was started on, since
        // EndEdit writes into the active sheet.
        EndEdit(true, 0, 0);
    }
    if (sheet_ != nullptr) {
        SheetState& old = states_[sheet_];
        old.scrollRow = scrollRow_;
        old.scrollColumn = scrollColumn_;
        old.selection = sheet_->selection;
        old.activeRow = sheet_->activeRow;
        old.activeColumn = sheet_->activeColumn;
    }
    sheet_ = &sheet;
    SheetState& state = states_[&sheet];
    scrollRow_ = state.scrollRow;
    scrollColumn_ = state.scrollColumn;
    // The new sheet gets back the selection and active cell this view last saw on it, replacing
    // what the sheet holds.
    sheet.selection = state.selection;
    sheet.activeRow = state.activeRow;
    sheet.activeColumn = state.activeColumn;
    seenSheet_ = &sheet;
    seenSelection_ = sheet.selection;
    Publish();
    UpdateScrollBars();
    InvalidateRect(grid_, nullptr, FALSE);
    UpdateWindow(grid_);
    excel_.UserActivateSheet(sheet);  // SheetDeactivate, SheetActivate
}

bool GridView::UserRenameSheet(Sheet& sheet, const std::u16string& name, std::u16string& error) {
    if (!IsValidSheetName(name, error)) {
        return false;
    }
    for (const auto& other : book_.sheets) {
        // The sheet itself is left out, so renaming "Sheet1" to "SHEET1" is allowed.
        if (other.get() != &sheet && SameNameIgnoringCase(other->name, name)) {
            error = u"That name is already taken. Try a different one.";
            return false;
        }
    }
    excel_.UserRenameSheet(sheet, name);  // no event, as in Excel
    InvalidateRect(grid_, nullptr, FALSE);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

void GridView::Paint(HDC dc, const RECT& client) {
    // Paint draws everything and the background is never erased, so the whole client area is
    // filled here first.
    FillSolid(dc, client, kCellBackground);
    SetBkMode(dc, TRANSPARENT);
    for (const PaneArea& pane : Panes()) {
        // painting_ makes ColumnX and RowY measure inside this pane, and it is cleared right after
        // so later calls measure through the scrolling pane again.
        painting_ = &pane;
        PaintCells(dc, pane);
        painting_ = nullptr;
    }
    // Freeze lines come after the panes so that cell content does not cover them; headers and tabs
    // are drawn last, outside the panes.
    PaintFreezeLines(dc);
    PaintHeaders(dc, client);
    PaintTabs(dc, client);
}

// The edges between panes: a line where rows or columns are frozen or the window is split.
void GridView::PaintFreezeLines(HDC dc) {
    const PaneArea pane = ScrollingPane();
    // The lines depend on the split alone, so an unfrozen split also shows its edge.
    if (pane.client.top > cells_.top) {
        FillSolid(dc, RECT{cells_.left, pane.client.top - 1, cells_.right, pane.client.top},
                  kFreezeLine);
    }
    if (pane.client.left > cells_.left) {
        FillSolid(dc, RECT{pane.client.left - 1, cells_.top, pane.client.left, cells_.bottom},
                  kFreezeLine);
    }
}

void GridView::PaintCells(HDC dc, const PaneArea& pane) {
    const Sheet& s = ActiveSheet();
    // A chart sheet shows only the blank background.
    if (s.isChart) {
        return;
    }
    const RECT paneRect = pane.client;
    const std::int32_t lastRow = pane.lastRow;
    const std::int32_t lastColumn = pane.lastColumn;
    const CellRect visible{pane.firstRow, pane.firstColumn, lastRow, lastColumn};
    HRGN clip = CreateRectRgnIndirect(&paneRect);
    // GDI selects a copy of the region, so the region can be deleted at once; the clip keeps each
    // pane's drawing inside its rectangle.
    SelectClipRgn(dc, clip);
    DeleteObject(clip);

    // Selected cells other than the active one are tinted.
    for (const CellRect& area : s.selection) {
        const auto part = Intersection(area, visible);
        if (!part) {
            continue;
        }
        const RECT rect{ColumnX(part->left), RowY(part->top), ColumnX(part->right + 1),
                        RowY(part->bottom + 1)};
        FillSolid(dc, rect, kSelectedFill);
    }
    const RECT active{ColumnX(s.activeColumn), RowY(s.activeRow), ColumnX(s.activeColumn + 1),
                      RowY(s.activeRow + 1)};
    const auto activeMerge = s.MergedAreaAt(s.activeRow, s.activeColumn);
    const RECT activeRect =
        activeMerge ? RECT{ColumnX(activeMerge->left), RowY(activeMerge->top),
                           ColumnX(activeMerge->right + 1), RowY(activeMerge->bottom + 1)}
                    : active;
    // The active cell, or its whole merged area, stays white inside a tinted selection.
    FillSolid(dc, activeRect, kCellBackground);

    // Gridlines: each cell's last column and row of pixels.
    for (std::int32_t c = pane.firstColumn; c <= lastColumn; ++c) {
        // The gridline is the last pixel column of each cell, one pixel left of where the next
        // column begins.
        const int x = ColumnX(c + 1) - 1;
        FillSolid(dc, RECT{x, paneRect.top, x + 1, paneRect.bottom}, kGridline);
    }
    for (std::int32_t r = pane.firstRow; r <= lastRow; ++r) {
        const int y = RowY(r + 1) - 1;
        FillSolid(dc, RECT{paneRect.left, y, paneRect.right, y + 1}, kGridline);
    }

    // Merged areas are one cell: no gridlines inside.
    for (const CellRect& merged : s.merged) {
        if (!merged.Intersects(visible)) {
            continue;
        }
        // The fill stops one pixel short on the right and bottom, so it wipes the inner gridlines
        // but keeps the area's outer ones.
        RECT rect{ColumnX(merged.left), RowY(merged.top), ColumnX(merged.right + 1) - 1,
                  RowY(merged.bottom + 1) - 1};
        bool selected = false;
        for (const CellRect& area : s.selection) {
            // A merged area is tinted only if it lies wholly inside one selection area and does
            // not hold the active cell.
            selected = selected || area.Contains(merged);
        }
        const bool isActive = merged.Contains(s.activeRow, s.activeColumn);
        FillSolid(dc, rect, selected && !isActive ? kSelectedFill : kCellBackground);
    }

    // Texts.
    auto isLink = [&](std::int32_t row, std::int32_t column) {
        for (const HyperlinkData& link : s.hyperlinks) {
            if (link.range.Contains(row, column)) {
                return true;
            }
        }
        return false;
    };
    const int pad = MulDiv(3, dpi_, 96);
    // Text runs on over empty cells to its right, as far as the visible grid.
    const CellRect scan{visible.top, 1, visible.bottom, std::min(kMaxColumns, lastColumn)};
    s.ForEachStoredCell(scan, [&](std::int32_t row, std::int32_t column, const Cell& cell) {
        if (cell.value.IsEmpty()) {
            return;
        }
        const auto merged = s.MergedAreaAt(row, column);
        if (merged && (merged->top != row || merged->left != column)) {
            return;  // only the top-left cell of a merged area shows
        }
        std::u16string text = FormatValue(cell.value, cell.numberFormat);
        if (text.empty()) {
            return;
        }
        // Numbers and dates go right, booleans, errors and merged areas are centred, other text
        // goes left; only left-aligned text runs on over its neighbours.
        const bool number = cell.value.IsNumber() || cell.value.IsDate();
        const bool centred = cell.value.IsBool() || cell.value.IsError() || merged.has_value();
        RECT rect =
            merged ? RECT{ColumnX(merged->left), RowY(merged->top), ColumnX(merged->right + 1) - 1,
                          RowY(merged->bottom + 1) - 1}
                   : RECT{ColumnX(column), RowY(row), ColumnX(column + 1) - 1, RowY(row + 1) - 1};
        if (!number && !centred) {
            // Over the empty neighbours.
            std::int32_t next = column + 1;
            // Example: text in B2 with C2 empty and D2 filled gets a rectangle ending just before
            // D, so it spans B and C. It also stops at a merged cell or at the pane's last column.
            while (next <= lastColumn) {
                const Cell* neighbour = s.CellAt(row, next);
                if ((neighbour != nullptr && !neighbour->value.IsEmpty()) ||
                    s.MergedAreaAt(row, next)) {
                    break;
                }
                ++next;
            }
            rect.right = ColumnX(next) - 1;
        }
        // A cell left of the pane whose text does not reach the pane is skipped.
        if (rect.right < paneRect.left || rect.left > paneRect.right) {
            return;
        }
        const bool link = isLink(row, column);
        SelectedObject font(dc, link ? linkFont_.Get() : font_.Get());
        SetTextColor(dc, link ? kLinkText : kText);
        RECT inner{rect.left + pad, rect.top, rect.right - pad, rect.bottom};
        const UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER |
                            (number    ? DT_RIGHT
                             : centred ? DT_CENTER
                                       : DT_LEFT);
        const std::wstring wide = Wide(text);
        std::wstring shown;
        for (wchar_t c : wide) {
            // The text is drawn on one line, so line breaks and tabs show as spaces.
            shown += c == L'\n' || c == L'\r' || c == L'\t' ? L' ' : c;
        }
        DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &inner, format);
    });

    // Comments: a red triangle in the top right corner.
    const int mark = MulDiv(6, dpi_, 96);
    s.ForEachStoredCell(visible, [&](std::int32_t row, std::int32_t column, const Cell& cell) {
        if (!cell.comment) {
            return;
        }
        const RECT rect{ColumnX(column), RowY(row), ColumnX(column + 1), RowY(row + 1)};
        const POINT corner[] = {{rect.right - 1 - mark, rect.top},
                                {rect.right - 1, rect.top},
                                {rect.right - 1, rect.top + mark}};
        // The brush is declared before its selection, so the selection is undone before the brush
        // is deleted at the end of the lambda.
        UniqueGdiObject brush(CreateSolidBrush(kCommentMark));
        SelectedObject useBrush(dc, brush.Get());
        SelectedObject pen(dc, GetStockObject(NULL_PEN));
        Polygon(dc, corner, 3);
    });

    // The selection's border: around the area of the active cell, or around the active cell
    // alone when there are several areas.
    RECT border = activeRect;
    if (s.selection.size() == 1) {
        const CellRect& area = s.selection.front();
        border = {ColumnX(area.left), RowY(area.top), ColumnX(area.right + 1),
                  RowY(area.bottom + 1)};
    }
    // At least 2 pixels thick, however low the dpi.
    const int thick = std::max(2, MulDiv(2, dpi_, 96));
    // The edges start one pixel above and left of the rectangle so they cover the neighbouring
    // cells' gridlines, and end on the area's own last gridline.
    const RECT edges[] = {
        {border.left - 1, border.top - 1, border.right, border.top - 1 + thick},
        {border.left - 1, border.bottom - thick, border.right, border.bottom},
        {border.left - 1, border.top - 1, border.left - 1 + thick, border.bottom},
        {border.right - thick, border.top - 1, border.right, border.bottom},
    };
    for (const RECT& edge : edges) {
        FillSolid(dc, edge, kSelectionBorder);
    }
    // The fill handle.
    const int handle = MulDiv(5, dpi_, 96);
    // The handle square sticks out 1 pixel past the border's bottom-right corner.
    FillSolid(dc,
              RECT{border.right - handle + 1, border.bottom - handle + 1, border.right + 2,
                   border.bottom + 2},
              kSelectionBorder);
    // The clip is removed so the headings can be painted outside the panes.
    SelectClipRgn(dc, nullptr);
}

void GridView::PaintHeaders(HDC dc, const RECT& client) {
    const Sheet& s = ActiveSheet();
    FillSolid(dc, RECT{0, 0, client.right, cells_.top}, kHeaderFill);
    FillSolid(dc, RECT{0, cells_.top, cells_.left, cells_.bottom}, kHeaderFill);
    auto rowSelected = [&](std::int32_t row) {
        for (const CellRect& a : s.selection) {
            if (row >= a.top && row <= a.bottom) {
                return true;
            }
        }
        return false;
    };
    auto columnSelected = [&](std::int32_t column) {
        for (const CellRect& a : s.selection) {
            if (column >= a.left && column <= a.right) {
                return true;
            }
        }
        return false;
    };
    SelectedObject font(dc, font_.Get());
    SetTextColor(dc, kHeaderText);
    // The column headings of the panes of the first row of panes, the row headings of those of
    // the first column of panes, each from its pane's first column or row.
    const std::vector<PaneArea> panes = Panes();
    for (const PaneArea& pane : panes) {
        if (pane.top != panes.front().top) {
            continue;
        }
        // Each heading is measured in its own pane, and the clip keeps a frozen pane's headings
        // from running into the scrolling pane's.
        painting_ = &pane;
        HRGN clip = CreateRectRgn(pane.client.left, 0, pane.client.right, cells_.top);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        for (std::int32_t c = pane.firstColumn; c <= pane.lastColumn; ++c) {
            RECT rect{ColumnX(c), 0, ColumnX(c + 1), cells_.top};
            if (columnSelected(c)) {
                FillSolid(dc, rect, kHeaderSelected);
                // A selected column's heading gets a 2-pixel line on its edge next to the cells.
                FillSolid(dc, RECT{rect.left, rect.bottom - 2, rect.right, rect.bottom},
                          kSelectionBorder);
            }
            FillSolid(dc, RECT{rect.right - 1, 0, rect.right, cells_.top}, kHeaderLine);
            const std::wstring letters = Wide(ColumnLetters(c));
            DrawTextW(dc, letters.c_str(), static_cast<int>(letters.size()), &rect,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        painting_ = nullptr;
    }
    for (const PaneArea& pane : panes) {
        if (pane.left != panes.front().left) {
            continue;
        }
        painting_ = &pane;
        HRGN clip = CreateRectRgn(0, pane.client.top, cells_.left, pane.client.bottom);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        for (std::int32_t r = pane.firstRow; r <= pane.lastRow; ++r) {
            RECT rect{0, RowY(r), cells_.left, RowY(r + 1)};
            if (rowSelected(r)) {
                FillSolid(dc, rect, kHeaderSelected);
                FillSolid(dc, RECT{rect.right - 2, rect.top, rect.right, rect.bottom},
                          kSelectionBorder);
            }
            FillSolid(dc, RECT{0, rect.bottom - 1, cells_.left, rect.bottom}, kHeaderLine);
            const std::wstring number = std::to_wstring(r);
            DrawTextW(dc, number.c_str(), static_cast<int>(number.size()), &rect,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        painting_ = nullptr;
    }
    SelectClipRgn(dc, nullptr);
    // The separators between headings and cells are drawn after the clip is gone, across all
    // panes.
    FillSolid(dc, RECT{0, cells_.top - 1, cells_.right, cells_.top}, kHeaderLine);
    FillSolid(dc, RECT{cells_.left - 1, 0, cells_.left, cells_.bottom}, kHeaderLine);
    // The corner's triangle.
    const int corner = MulDiv(10, dpi_, 96);
    // The triangle sits 4 pixels in from the corner box's bottom-right; the inset is not scaled
    // with dpi.
    const POINT triangle[] = {{cells_.left - 4, cells_.top - 4 - corner},
                              {cells_.left - 4, cells_.top - 4},
                              {cells_.left - 4 - corner, cells_.top - 4}};
    UniqueGdiObject brush(CreateSolidBrush(RGB(180, 180, 180)));
    SelectedObject useBrush(dc, brush.Get());
    SelectedObject pen(dc, GetStockObject(NULL_PEN));
    Polygon(dc, triangle, 3);
}

void GridView::PaintTabs(HDC dc, const RECT& client) {
    FillSolid(dc, RECT{0, tabs_.top, client.right, client.bottom}, kTabStrip);
    FillSolid(dc, RECT{0, tabs_.top, client.right, tabs_.top + 1}, kHeaderLine);
    for (std::size_t i = 0; i < book_.sheets.size(); ++i) {
        const Sheet& sheet = *book_.sheets[i];
        const RECT rect = TabRect(i);
        // The active tab is white with a line near its bottom, and its name is bold, the font
        // TabRect measures in.
        const bool active = &sheet == &ActiveSheet();
        if (active) {
            FillSolid(dc, RECT{rect.left, rect.top, rect.right, rect.bottom}, kTabActive);
            FillSolid(dc,
                      RECT{rect.left + MulDiv(6, dpi_, 96), rect.bottom - MulDiv(3, dpi_, 96),
                           rect.right - MulDiv(6, dpi_, 96), rect.bottom},
                      kSelectionBorder);
        }
        // A thin separator follows each tab.
        FillSolid(dc, RECT{rect.right, rect.top + 4, rect.right + 1, rect.bottom - 2}, kHeaderLine);
        SelectedObject font(dc, active ? boldFont_.Get() : font_.Get());
        SetTextColor(dc, active ? kSelectionBorder : kTabText);
        const std::wstring name = Wide(sheet.name);
        RECT text = rect;
        DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// ---------------------------------------------------------------------------------------------
// Input

void GridView::OnButtonDown(POINT p, WPARAM keys, bool doubleClick) {
    // A click anywhere commits an open edit before it does anything else.
    if (editor_ != nullptr) {
        EndEdit(true, 0, 0);
    }
    SetFocus(grid_);
    if (PtInRect(&tabs_, p)) {
        for (std::size_t i = 0; i < book_.sheets.size(); ++i) {
            const RECT rect = TabRect(i);
            if (PtInRect(&rect, p)) {
                UserActivateSheet(*book_.sheets[i]);
                if (doubleClick) {
                    editTab_ = i;
                    // Double-clicking a tab first activates that sheet, then opens the rename
                    // editor with the whole name selected.
                    BeginEdit(EditKind::Tab, Wide(book_.sheets[i]->name), true);
                }
                return;
            }
        }
        return;
    }
    Sheet& s = ActiveSheet();
    std::int32_t row = 0;
    std::int32_t column = 0;
    dragKind_ = DragKind::Cells;
    if (p.x < cells_.left && p.y < cells_.top) {
        // The corner selects the whole sheet, with the active cell at the first visible row and
        // column.
        UserSelect({CellRect{1, 1, kMaxRows, kMaxColumns}}, scrollRow_, scrollColumn_);
        return;
    }
    if (p.y < cells_.top && p.x >= cells_.left) {
        dragKind_ = DragKind::Columns;
        // A heading click is mapped to the cell just below the heading, which gives the column.
        const auto cell = CellAt(POINT{p.x, cells_.top});
        if (!cell) {
            return;
        }
        row = scrollRow_;
        column = cell->second;
    } else if (p.x < cells_.left && p.y >= cells_.top) {
        dragKind_ = DragKind::Rows;
        const auto cell = CellAt(POINT{cells_.left, p.y});
        if (!cell) {
            return;
        }
        row = cell->first;
        column = scrollColumn_;
    } else {
        const auto cell = CellAt(p);
        if (!cell) {
            return;
        }
        row = cell->first;
        column = cell->second;
        if (doubleClick) {
            // The first click of the pair has already made this cell the active one, and BeginEdit
            // edits the active cell.
            BeginEdit(EditKind::Cell, {}, false);
            return;
        }
    }
    // The area between two corners, normalised; header drags widen it to whole rows or columns,
    // and a cell click at a merged area grows it to cover the whole merge.
    auto areaOf = [&](std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2) {
        CellRect a{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
        if (dragKind_ == DragKind::Rows) {
            a.left = 1;
            a.right = kMaxColumns;
        } else if (dragKind_ == DragKind::Columns) {
            a.top = 1;
            a.bottom = kMaxRows;
        } else if (const auto m = s.MergedAreaAt(r2, c2)) {
            a = BoundingRect(a, *m);
        }
        return a;
    };
    std::vector<CellRect> areas = s.selection;
    std::int32_t activeRow = row;
    std::int32_t activeColumn = column;
    if ((keys & MK_SHIFT) != 0) {
        // Shift+click: the last area stretches from the active cell to the click.
        anchorRow_ = s.activeRow;
        anchorColumn_ = s.activeColumn;
        if (areas.empty()) {
            // With no selection, the area to stretch starts as the active cell.
            areas.push_back(CellRect::Cell(anchorRow_, anchorColumn_));
        }
        areas.back() = areaOf(anchorRow_, anchorColumn_, row, column);
        activeRow = anchorRow_;
        activeColumn = anchorColumn_;
    } else if ((keys & MK_CONTROL) != 0) {
        // Ctrl+click: a new area; the clicked cell becomes the active one.
        anchorRow_ = row;
        anchorColumn_ = column;
        areas.push_back(areaOf(row, column, row, column));
    } else {
        anchorRow_ = row;
        anchorColumn_ = column;
        areas = {areaOf(row, column, row, column)};
    }
    if (dragKind_ == DragKind::Columns) {
        // A column heading click keeps the active cell in the first visible row; a row heading
        // click keeps it in the first visible column.
        activeRow = scrollRow_;
    } else if (dragKind_ == DragKind::Rows) {
        activeColumn = scrollColumn_;
    }
    // dragArea_ is the area that mouse moves resize, and capture keeps the moves coming while the
    // pointer is outside the grid.
    dragArea_ = areas.size() - 1;
    dragging_ = true;
    dragChanged_ = false;
    SetCapture(grid_);
    // The selection event for the click is raised now; a drag adds at most one more when the
    // button is released.
    UserSelect(std::move(areas), activeRow, activeColumn);
}

void GridView::OnMouseMove(POINT p) {
    if (!dragging_) {
        return;
    }
    Sheet& s = ActiveSheet();
    // Past an edge, the grid scrolls towards the pointer.
    if (p.y >= cells_.bottom) {
        // Each move past an edge scrolls one step. A column drag does not scroll up, because there
        // the pointer is in the heading above the cells; a row drag likewise does not scroll left.
        Scroll(true, scrollRow_ + 1);
    } else if (p.y < cells_.top && dragKind_ != DragKind::Columns && scrollRow_ > 1) {
        Scroll(true, scrollRow_ - 1);
    }
    if (p.x >= cells_.right) {
        Scroll(false, scrollColumn_ + 1);
    } else if (p.x < cells_.left && dragKind_ != DragKind::Rows && scrollColumn_ > 1) {
        Scroll(false, scrollColumn_ - 1);
    }
    // The point is clamped into the cell area, so a pointer outside the grid still maps to the
    // nearest edge cell.
    POINT inside{std::clamp<LONG>(p.x, cells_.left, cells_.right - 1),
                 std::clamp<LONG>(p.y, cells_.top, cells_.bottom - 1)};
    const auto cell = CellAt(inside);
    // If the selection was replaced during the drag and has fewer areas, the drag stops changing
    // it.
    if (!cell || dragArea_ >= s.selection.size()) {
        return;
    }
    // Unlike a click, a drag does not grow the area to cover merged cells.
    CellRect area{std::min(anchorRow_, cell->first), std::min(anchorColumn_, cell->second),
                  std::max(anchorRow_, cell->first), std::max(anchorColumn_, cell->second)};
    if (dragKind_ == DragKind::Rows) {
        area.left = 1;
        area.right = kMaxColumns;
    } else if (dragKind_ == DragKind::Columns) {
        area.top = 1;
        area.bottom = kMaxRows;
    }
    if (s.selection[dragArea_] != area) {
        s.selection[dragArea_] = area;
        states_[&s].selection = s.selection;
        // Each step is marked as seen so Sync leaves it alone, and no event is raised while
        // dragging.
        seenSelection_ = s.selection;
        dragChanged_ = true;
        InvalidateRect(grid_, nullptr, FALSE);
    }
}

void GridView::OnButtonUp() {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    // ReleaseCapture sends WM_CAPTURECHANGED, which comes back here and returns at once because
    // dragging_ is already false.
    ReleaseCapture();
    if (dragChanged_) {
        // The drag is one selection change, told when the button is released.
        Sheet& s = ActiveSheet();
        UserSelect(s.selection, s.activeRow, s.activeColumn);
    }
}

void GridView::MoveActive(std::int32_t rows, std::int32_t columns, bool extend) {
    Sheet& s = ActiveSheet();
    if (extend) {
        // Shift+arrow: the area grows or shrinks at the side away from the active cell.
        CellRect area =
            s.selection.empty() ? CellRect::Cell(s.activeRow, s.activeColumn) : s.selection.back();
        // The far corner is the one not at the active cell. Example: B2:D5 with B2 active,
        // Shift+Down moves D5 to D6 (B2:D6); with D5 active, B2 moves to B3 and the area shrinks
        // to B3:D5.
        std::int32_t farRow = area.top == s.activeRow ? area.bottom : area.top;
        std::int32_t farColumn = area.left == s.activeColumn ? area.right : area.left;
        farRow = std::clamp(farRow + rows, 1, kMaxRows);
        farColumn = std::clamp(farColumn + columns, 1, kMaxColumns);
        area = {std::min(s.activeRow, farRow), std::min(s.activeColumn, farColumn),
                std::max(s.activeRow, farRow), std::max(s.activeColumn, farColumn)};
        std::vector<CellRect> areas = s.selection;
        if (areas.empty()) {
            areas.push_back(area);
        } else {
            areas.back() = area;
        }
        // The moving corner is scrolled into view before UserSelect scrolls to the active cell.
        EnsureVisible(farRow, farColumn);
        UserSelect(std::move(areas), s.activeRow, s.activeColumn);
        return;
    }
    const std::int32_t row = std::clamp(s.activeRow + rows, 1, kMaxRows);
    const std::int32_t column = std::clamp(s.activeColumn + columns, 1, kMaxColumns);
    CellRect area = CellRect::Cell(row, column);
    // Landing on a merged cell selects the whole merged area, with the active cell at its
    // top-left.
    if (const auto merged = s.MergedAreaAt(row, column)) {
        area = *merged;
    }
    UserSelect({area}, area.top, area.left);
}

bool GridView::OnKey(WPARAM key) {
    // GetKeyState is negative while the key is down.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    Sheet& s = ActiveSheet();
    const std::int32_t page = std::max(1, LastVisibleRow() - scrollRow_);
    const CellRect used = s.UsedRange();
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            std::int32_t dr = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
            std::int32_t dc = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
            if (control) {
                // To the edge of the data in that direction.
                dr = dr < 0 ? 1 - s.activeRow : dr > 0 ? std::max(used.bottom - s.activeRow, 1) : 0;
                dc = dc < 0   ? 1 - s.activeColumn
                     : dc > 0 ? std::max(used.right - s.activeColumn, 1)
                              : 0;
            }
            MoveActive(dr, dc, shift);
            return true;
        }
        case VK_NEXT:
        case VK_PRIOR: {
            if (control) {
                // Ctrl+Page Down / Up: the next or previous sheet.
                for (std::size_t i = 0; i < book_.sheets.size(); ++i) {
                    if (book_.sheets[i].get() == &s) {
                        // For the first sheet, i - 1 wraps around to the largest size_t, fails the
                        // size check, and nothing happens.
                        const std::size_t next = key == VK_NEXT ? i + 1 : i - 1;
                        if (next < book_.sheets.size()) {
                            UserActivateSheet(*book_.sheets[next]);
                        }
                        break;
                    }
                }
                return true;
            }
            const std::int32_t delta = key == VK_NEXT ? page : -page;
            // The view and the active cell move by the same page, so the active cell keeps its
            // place on screen.
            Scroll(true, scrollRow_ + delta);
            MoveActive(delta, 0, shift);
            return true;
        }
        case VK_HOME:
            if (control) {
                ScrollTo(1, 1);
                UserSelect({CellRect::Cell(1, 1)}, 1, 1);
            } else {
                // Home alone goes to column 1 of the active row.
                MoveActive(0, 1 - s.activeColumn, shift);
            }
            return true;
        case VK_END:
            if (control) {
                // Ctrl+End selects the used range's bottom-right cell; End alone is taken and does
                // nothing.
                UserSelect({CellRect::Cell(used.bottom, used.right)}, used.bottom, used.right);
            }
            return true;
        case VK_RETURN:
            MoveActive(shift ? -1 : 1, 0, false);
            return true;
        case VK_TAB:
            MoveActive(0, shift ? -1 : 1, false);
            return true;
        case VK_F2:
            BeginEdit(EditKind::Cell, {}, false);
            return true;
        case VK_DELETE:
            // All selected cells are cleared with one edit, and the sheet is then recalculated so
            // dependent formulas show new values.
            excel_.UserEdit(s, Address(s.selection), u"");
            RecalculateSheet(s);
            InvalidateRect(grid_, nullptr, FALSE);
            return true;
        default:
            return false;
    }
}

void GridView::OnWheel(int delta) {
    // Excel scrolls three rows a notch; each step reaches the grid as the scroll message Excel's
    // thread sees, so the add-in's hooks see a burst of them.
    const int lines = -3 * delta / WHEEL_DELTA;
    const WPARAM request = lines > 0 ? SB_LINEDOWN : SB_LINEUP;
    for (int i = 0; i < std::abs(lines); ++i) {
        SendMessageW(grid_, WM_VSCROLL, request, 0);
    }
}

void GridView::OnScroll(bool vertical, int request) {
    const int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(grid_, bar, &info);
    // The step is taken from the view's own position, not the bar's.
    std::int32_t position = vertical ? scrollRow_ : scrollColumn_;
    const auto page = static_cast<std::int32_t>(std::max<UINT>(info.nPage, 1));
    switch (request) {
        case SB_LINEUP:
            --position;
            break;
        case SB_LINEDOWN:
            ++position;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // nTrackPos is a 32-bit value, so thumb positions beyond 65535 rows come through
            // whole.
            position = info.nTrackPos;
            break;
        case SB_TOP:
            position = 1;
            break;
        case SB_BOTTOM:
            position = info.nMax;
            break;
        default:
            return;
    }
    // Scroll clamps whatever the request gives, including the frozen band and the sheet's last
    // row.
    Scroll(vertical, position);
}

// ---------------------------------------------------------------------------------------------
// Editing a cell or a tab name

void GridView::BeginEdit(EditKind kind, const std::wstring& text, bool selectAll) {
    if (editor_ != nullptr) {
        // An editor already open is committed before a new one starts.
        EndEdit(true, 0, 0);
    }
    Sheet& s = ActiveSheet();
    RECT rect{};
    std::wstring initial = text;
    if (kind == EditKind::Cell) {
        editRow_ = s.activeRow;
        editColumn_ = s.activeColumn;
        // The cell is scrolled into view before its rectangle is measured, so the editor lands on
        // it.
        EnsureVisible(editRow_, editColumn_);
        rect = CellPixels(editRow_, editColumn_);
        if (const auto merged = s.MergedAreaAt(editRow_, editColumn_)) {
            rect = {ColumnX(merged->left), RowY(merged->top), ColumnX(merged->right + 1),
                    RowY(merged->bottom + 1)};
        }
        // Narrow cells still get an editor 120 scaled pixels wide.
        rect.right = std::max<LONG>(rect.right, rect.left + MulDiv(120, dpi_, 96));
        if (!selectAll && text.empty()) {
            // F2: the cell's formula, or the text that reads back as its value.
            if (const Cell* cell = s.CellAt(editRow_, editColumn_)) {
                initial = !cell->formula.empty()
                              ? Wide(cell->formula)
                              : Wide(FormatValue(cell->value, cell->numberFormat));
            }
        }
    } else {
        rect = TabRect(editTab_);
        // Tab editors are at least 100 scaled pixels wide.
        rect.right = std::max<LONG>(rect.right, rect.left + MulDiv(100, dpi_, 96));
    }
    editKind_ = kind;
    editor_ = CreateWindowExW(0, L"EDIT", initial.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect.left,
                              rect.top, rect.right - rect.left, rect.bottom - rect.top, grid_,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (editor_ == nullptr) {
        editKind_ = EditKind::None;
        return;
    }
    SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    // The subclass gets this view as reference data; it catches Enter, Tab, Escape and loss of
    // focus.
    SetWindowSubclass(editor_, EditorProc, kEditorSubclass, reinterpret_cast<DWORD_PTR>(this));
    SetFocus(editor_);
    if (selectAll) {
        SendMessageW(editor_, EM_SETSEL, 0, -1);
    } else {
        // A typed character or an F2 text leaves the caret at the end, so typing goes on after it.
        const auto length = static_cast<WPARAM>(GetWindowTextLengthW(editor_));
        SendMessageW(editor_, EM_SETSEL, length, static_cast<LPARAM>(length));
    }
}

void GridView::EndEdit(bool commit, int moveRows, int moveColumns) {
    // endingEdit_ stops re-entry while the editor is torn down or a message box is up, since both
    // take its focus away.
    if (editor_ == nullptr || endingEdit_) {
        return;
    }
    endingEdit_ = true;
    // The buffer has room for the terminator and is then cut to the count actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(editor_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(editor_, text.data(), static_cast<int>(text.size()))));
    const EditKind kind = editKind_;
    if (kind == EditKind::Tab && commit && editTab_ < book_.sheets.size()) {
        std::u16string error;
        if (!UserRenameSheet(*book_.sheets[editTab_], U16(text), error)) {
            // The name stays in the editor for the user to mend.
            const std::wstring message = Wide(error);
            MessageBoxW(main_, message.c_str(), L"xlsim", MB_OK | MB_ICONWARNING);
            endingEdit_ = false;
            SetFocus(editor_);
            SendMessageW(editor_, EM_SETSEL, 0, -1);
            return;
        }
    }
    // editor_ is cleared before the window is destroyed, and the subclass is removed first, so no
    // call during destruction finds an editor to end.
    HWND editor = std::exchange(editor_, nullptr);
    editKind_ = EditKind::None;
    RemoveWindowSubclass(editor, EditorProc, kEditorSubclass);
    DestroyWindow(editor);
    // The grid takes the focus back: the add-in's rename check runs here.
    SetFocus(grid_);
    endingEdit_ = false;
    if (kind == EditKind::Cell && commit) {
        Sheet& s = ActiveSheet();
        // The value goes to the cell the edit started on, even if the active cell has moved since.
        excel_.UserEdit(s, FormatArea(xlsim::CellRect::Cell(editRow_, editColumn_), AddressStyle{}),
                        U16(text));
        // The formulas xlsim can calculate show their new values.
        RecalculateSheet(s);
        if (moveRows != 0 || moveColumns != 0) {
            // Enter moves down, Shift+Enter up, Tab right and Shift+Tab left, only after the value
            // is written.
            MoveActive(moveRows, moveColumns, false);
        }
    }
    InvalidateRect(grid_, nullptr, FALSE);
}

LRESULT CALLBACK GridView::EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR self) {
    auto* view = reinterpret_cast<GridView*>(self);
    switch (message) {
        case WM_GETDLGCODE:
            // The edit asks for every key, so Enter, Tab and Escape reach WM_KEYDOWN and are not
            // taken by dialog navigation.
            return DLGC_WANTALLKEYS | DefSubclassProc(window, message, wParam, lParam);
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                view->EndEdit(true, GetKeyState(VK_SHIFT) < 0 ? -1 : 1, 0);
                return 0;
            }
            if (wParam == VK_TAB) {
                view->EndEdit(true, 0, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                view->EndEdit(false);
                return 0;
            }
            break;
        case WM_CHAR:
            // Enter, Tab and Escape were already handled on key down; their characters are
            // swallowed here.
            if (wParam == L'\r' || wParam == L'\t' || wParam == 0x1B) {
                return 0;  // no beep
            }
            break;
        case WM_KILLFOCUS:
            if (!view->endingEdit_) {
                // Clicking elsewhere keeps what was typed, as Excel does.
                PostMessageW(view->grid_, WM_APP, 0, 0);
            }
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------

LRESULT GridView::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr) {
                RECT client{};
                GetClientRect(window, &client);
                // Painting goes into an off-screen bitmap and is copied in one step.
                BufferedDc buffer(dc, client.right, client.bottom);
                Paint(buffer.Get(), client);
                buffer.Present();
                EndPaint(window, &paint);
            }
            return 0;
        }
        case WM_ERASEBKGND:
            // Claiming the erase avoids flicker, because Paint fills the whole client area.
            return 1;
        case WM_SIZE:
            Layout();
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_MOVE:
        case WM_WINDOWPOSCHANGED:
            // Moving changes the grid's screen origin, which the add-in reads. The message still
            // goes on to DefWindowProcW.
            Publish();
            break;
        case WM_TIMER:
            if (wParam == kSyncTimer) {
                Sync();
                return 0;
            }
            break;
        case WM_APP:
            // This is the commit posted when the editor lost the focus.
            if (editor_ != nullptr && GetFocus() != editor_) {
                EndEdit(true, 0, 0);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Double-click messages arrive because the grid class is registered with CS_DBLCLKS.
            OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam,
                         message == WM_LBUTTONDBLCLK);
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_LBUTTONUP:
        // A lost capture ends a drag just as a button release does.
        case WM_CAPTURECHANGED:
            OnButtonUp();
            return 0;
        case WM_MOUSEWHEEL:
            OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            OnScroll(message == WM_VSCROLL, LOWORD(wParam));
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (OnKey(wParam)) {
                return 0;
            }
            break;
        case WM_CHAR:
            // Printable characters typed without Ctrl start an edit that holds just that
            // character; control characters and DEL do not.
            if (wParam >= 0x20 && wParam != 0x7F && GetKeyState(VK_CONTROL) >= 0) {
                // Typing into a cell replaces its contents.
                BeginEdit(EditKind::Cell, std::wstring(1, static_cast<wchar_t>(wParam)), false);
                return 0;
            }
            break;
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace xlsim::host
