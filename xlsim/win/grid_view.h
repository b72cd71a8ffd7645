// The worksheet grid of the visible host: what the "EXCEL7" window paints and how it answers the
// user's hand. It paints the active sheet of one workbook window (headers, gridlines, displayed
// texts, merged cells, comments, hyperlinks, the selection and the active cell, the sheet tabs)
// and turns clicks, drags, keys, the wheel and typing into what Excel does: the selection, the
// scroll position, cell edits and sheet switches, each raising the application events Excel
// raises.
//
// Geometry is the workbook window's WindowGeometry in xlsim, the same the add-in reads through
// Pane.PointsToScreenPixelsX/Y: the grid writes its screen position, scroll position, usable size
// and the screen's pixels per point there, and paints every cell edge at exactly the pixel those
// calls return, so overlays drawn by the add-in land on the painted cells. Frozen or split panes
// and the zoom are read from there too: each pane is painted from its own first row and column,
// the frozen ones whatever the rest is scrolled to, with a line along the freeze, and every
// cell's pixels are scaled by the zoom.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xlsim/excel_sim.h"
#include "xlsim/win/gdi.h"

namespace xlsim::host {

class GridView {
  public:
    GridView(ExcelSim& excel, Workbook& book);
    ~GridView();
    GridView(const GridView&) = delete;
    GridView& operator=(const GridView&) = delete;

    // Binds the view to its "EXCEL7" window (done by ExcelWindows).
    void Attach(HWND grid);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Workbook& Book() const { return book_; }
    Sheet& ActiveSheet() const;
    HWND Window() const { return grid_; }

    // Makes this window's state the workbook window's state in xlsim (active sheet, selection,
    // scroll position, geometry and Hwnd), as when this main window comes to the front, and
    // raises WindowActivate (and WorkbookActivate when the active workbook changes).
    void TakeWindow(HWND main);
    // Keeps what xlsim now holds for this window (another window of the workbook takes over).
    void LeaveWindow();
    // Picks up changes made through the object model (a selection made by the add-in, a sheet
    // it activated, values it wrote): scrolls the active cell into view and repaints.
    void Sync();

    // What the user does, each with Excel's events.
    void UserSelect(std::vector<CellRect> areas, std::int32_t activeRow, std::int32_t activeColumn);
    void UserActivateSheet(Sheet& sheet);
    bool UserRenameSheet(Sheet& sheet, const std::u16string& name, std::u16string& error);
    void ScrollTo(std::int32_t row, std::int32_t column);

    // Geometry in client pixels of the grid window.
    int Dpi() const { return dpi_; }
    // The painted rectangle of a cell (left/top inclusive, right/bottom exclusive); the cell's
    // gridlines are its last column and row of pixels.
    RECT CellPixels(std::int32_t row, std::int32_t column) const;
    // The cell under a client point; none outside the cells.
    std::optional<std::pair<std::int32_t, std::int32_t>> CellAt(POINT client) const;
    // The rectangle of a sheet tab; empty when it is not shown.
    RECT TabRect(std::size_t index) const;
    std::int32_t ScrollRow() const { return scrollRow_; }
    std::int32_t ScrollColumn() const { return scrollColumn_; }
    // The in-cell editor while the user edits a cell or a tab name; null otherwise.
    HWND Editor() const { return editor_; }

    // Default width of the row header, height of the column header and of the tab strip, at 96
    // dpi; scaled by the screen's dpi.
    static constexpr int kRowHeaderWidth = 40;
    static constexpr int kColumnHeaderHeight = 20;
    static constexpr int kTabStripHeight = 24;

  private:
    // A pane of the view: where it lies in the client area and the cells it shows.
    struct PaneArea {
        RECT client{};
        std::int32_t firstRow = 1;
        std::int32_t firstColumn = 1;
        std::int32_t lastRow = 1;
        std::int32_t lastColumn = 1;
        bool top = false;   // one of the top panes of a view split in rows
        bool left = false;  // one of the left panes of a view split in columns
    };
    struct SheetState {
        std::vector<xlsim::CellRect> selection{xlsim::CellRect::Cell(1, 1)};
        std::int32_t activeRow = 1;
        std::int32_t activeColumn = 1;
        std::int32_t scrollRow = 1;
        std::int32_t scrollColumn = 1;
    };
    enum class EditKind { None, Cell, Tab };

    void Layout();
    void Publish();
    void UpdateScrollBars();
    // Client x of a column's left edge and y of a row's top edge: in the pane being painted, else
    // in the pane that scrolls.
    int ColumnX(std::int32_t column) const;
    int RowY(std::int32_t row) const;
    int ColumnXIn(const PaneArea& pane, std::int32_t column) const;
    int RowYIn(const PaneArea& pane, std::int32_t row) const;
    double PixelsPerPoint() const;  // at the window's zoom
    // The panes in Excel's order (one for a view that is not split), and the one that scrolls
    // (without its last row and column).
    std::vector<PaneArea> Panes() const;
    PaneArea ScrollingPane() const;
    // The first row and column the scrolling pane may show: those after frozen ones.
    std::int32_t FirstScrollRow() const;
    std::int32_t FirstScrollColumn() const;
    std::int32_t LastVisibleRow() const;
    std::int32_t LastVisibleColumn() const;
    void EnsureVisible(std::int32_t row, std::int32_t column);
    void Scroll(bool vertical, std::int32_t position);
    void Raise(DispId event, std::vector<Variant> args);

    void Paint(HDC dc, const RECT& client);
    void PaintCells(HDC dc, const PaneArea& pane);
    void PaintFreezeLines(HDC dc);
    void PaintHeaders(HDC dc, const RECT& client);
    void PaintTabs(HDC dc, const RECT& client);

    void OnButtonDown(POINT point, WPARAM keys, bool doubleClick);
    void OnMouseMove(POINT point);
    void OnButtonUp();
    bool OnKey(WPARAM key);
    void OnWheel(int delta);
    void OnScroll(bool vertical, int request);
    void MoveActive(std::int32_t rows, std::int32_t columns, bool extend);

    void BeginEdit(EditKind kind, const std::wstring& text, bool selectAll);
    void EndEdit(bool commit, int moveRows = 1, int moveColumns = 0);
    static LRESULT CALLBACK EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);

    std::vector<xlsim::CellRect> SelectionAreas() const;

    ExcelSim& excel_;
    Workbook& book_;
    HWND grid_ = nullptr;
    HWND main_ = nullptr;
    int dpi_ = 96;
    RECT cells_{};  // the client area of the cells
    RECT tabs_{};   // the client area of the sheet tabs
    std::int32_t scrollRow_ = 1;
    std::int32_t scrollColumn_ = 1;
    std::map<const Sheet*, SheetState> states_;  // this window's state of each sheet
    Sheet* sheet_ = nullptr;                     // this window's active sheet

    // A drag: the anchor cell and the area it grows.
    bool dragging_ = false;
    std::int32_t anchorRow_ = 1;
    std::int32_t anchorColumn_ = 1;
    std::size_t dragArea_ = 0;
    bool dragChanged_ = false;
    enum class DragKind { Cells, Rows, Columns } dragKind_ = DragKind::Cells;

    // What Sync last saw in xlsim.
    std::vector<xlsim::CellRect> seenSelection_;
    const Sheet* seenSheet_ = nullptr;
    WindowGeometry seenWindow_;
    // The pane being painted; null outside painting.
    const PaneArea* painting_ = nullptr;

    HWND editor_ = nullptr;
    EditKind editKind_ = EditKind::None;
    std::int32_t editRow_ = 1;
    std::int32_t editColumn_ = 1;
    std::size_t editTab_ = 0;
    bool endingEdit_ = false;

    UniqueGdiObject font_;
    UniqueGdiObject boldFont_;
    UniqueGdiObject linkFont_;
};

}  // namespace xlsim::host
