// WorksheetAccess: the one place where Excel ranges become texts and texts become ranges, and
// where cells get their screen rectangles. Every operation gives an empty result (empty text,
// no range, false, a rectangle that is not ok) when a call into Excel fails; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/worksheet/desktop.h"

namespace gridmate {

struct RowColumn {
    std::int32_t row = 0;
    std::int32_t column = 0;
    bool ok = false;
};

struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool ok = false;
};

// The panes of a window as the screen geometry maps cells: frozen or split panes each show their
// own cells and map points to pixels from their own corner and scroll position, so a cell is
// placed through the pane that shows it.
struct WindowPanes {
    struct Pane {
        DispatchRef pane;
        // The cells it shows, at least partly (empty when not read).
        std::int32_t top = 0;
        std::int32_t left = 0;
        std::int32_t bottom = -1;
        std::int32_t right = -1;
        bool Shows(std::int32_t row, std::int32_t column) const {
            return row >= top && row <= bottom && column >= left && column <= right;
        }
    };
    // Every pane of a window in several, in Excel's order; empty for a window in one pane.
    std::vector<Pane> panes;
    DispatchRef active;

    bool ok() const { return static_cast<bool>(active); }
    bool Split() const { return panes.size() > 1; }
    // The pane that shows the cell: the first one that does, else the active pane.
    const DispatchRef& PaneFor(std::int32_t row, std::int32_t column) const;
    // True when a pane shows the cell; a window in one pane says nothing (false) here.
    bool AnyShows(std::int32_t row, std::int32_t column) const;
};

// How a value text comes from a cell's NumberFormat, Value2 and Value reads: shown is the value
// to turn into text, unless needsText says that the cell's displayed text (Text) takes its place.
struct ValueTextPlan {
    Variant shown;
    bool needsText = false;
};
ValueTextPlan PlanValueText(const Variant& format, const Variant& value2, const Variant& value);
// False when the plan does not depend on the format: a logical value or a date shows its
// displayed text whatever the format says.
bool ValueTextNeedsFormat(const Variant& value2, const Variant& value);
// A number that does not fit its column shows as "#" signs only ("####"): its Text tells nothing
// of its value.
bool IsColumnTooNarrowText(const Variant& shown);
// The text of a shown value: a string as it is, a number in up to 15 significant digits, else
// empty.
std::u16string ValueTextOf(const Variant& shown);

class WorksheetAccess {
  public:
    // The process-wide instance, created on first use and never destroyed.
    static WorksheetAccess& Instance();

    WorksheetAccess() = default;
    WorksheetAccess(const WorksheetAccess&) = delete;
    WorksheetAccess& operator=(const WorksheetAccess&) = delete;

    // The connection gives its Excel application when it connects and takes it back when it
    // disconnects; operations that need the application do nothing in between.
    void Link(DispatchRef application) { application_ = std::move(application); }
    void Unlink() { application_.Reset(); }
    const DispatchRef& Application() const { return application_; }

    // The windowing system, for screen geometry (not owned by the core).
    void SetDesktop(std::shared_ptr<IDesktopInfo> desktop);
    // Makes the progress sinks of large unions.
    void SetProgressFactory(ProgressFactory factory) { progress_ = std::move(factory); }
    const ProgressFactory& progressFactory() const { return progress_; }

    // True while a special-cells union runs; selection changes reported then are ignored.
    bool IsBusy() const { return busy_; }

    // Whether walks over many cells read them in blocks (the default) or one call per fact and
    // cell; both give the same texts. Kept switchable for comparison.
    void SetBlockReads(bool on) { blockReads_ = on; }
    bool BlockReads() const { return blockReads_; }
    // The most cells one block holds (16,384 unless a test asks for small blocks).
    void SetBlockCellLimit(std::int32_t cells) { blockCellLimit_ = cells > 0 ? cells : 1; }
    std::int32_t BlockCellLimit() const { return blockCellLimit_; }
    // Counts the changes of any sheet that the add-in hears of or makes; a block of cells read
    // before the count moved is read again.
    void NoteSheetChange() { ++changes_; }
    std::uint64_t SheetChanges() const { return changes_; }

    // True when the object is a Range. Selection is not always one: with a picture, a shape or
    // a chart element selected it is that object, which has none of a Range's members.
    static bool IsRange(const DispatchRef& object);
    // The selection when it is a range; none otherwise (or without a workbook).
    DispatchRef SelectedRange() const;

    // The value of a cell as its format shows it at any column width (Excel's TEXT function with
    // the cell's local format codes, both reached by name); Empty when it cannot be had.
    Variant TextOfValue(const DispatchRef& cell, const Variant& value2) const;

    // Texts of a range.
    std::u16string ValueText(const DispatchRef& cell) const;
    std::u16string DisplayedText(const DispatchRef& range) const;
    std::u16string FormulaText(const DispatchRef& range) const;
    std::u16string CommentText(const DispatchRef& range) const;
    // Excel shows a threaded comment through Range.Comment as a stand-in note whose text begins
    // "[Threaded comment]"; giving the stand-in a text replaces the whole thread with a note.
    static bool IsThreadedCommentText(std::u16string_view commentText) {
        return commentText.starts_with(u"[Threaded comment]");
    }
    // The same texts, telling a failed call (false, text emptied) from a cell that shows nothing.
    // A cell without a comment has an empty comment text.
    bool TryValueText(const DispatchRef& cell, std::u16string& text) const;
    bool TryDisplayedText(const DispatchRef& range, std::u16string& text) const;
    bool TryFormulaText(const DispatchRef& range, std::u16string& text) const;
    bool TryCommentText(const DispatchRef& range, std::u16string& text) const;
    // The address of every area (where Excel's own text would stop after 255 characters); a
    // cell of a merged area gives the merged area.
    std::u16string AddressText(const DispatchRef& range) const;
    std::u16string SheetNameOf(const DispatchRef& range) const;
    std::u16string ActiveSheetName() const;
    std::u16string ActiveCellAddress() const;

    // Positions.
    RowColumn RowColumnOf(const DispatchRef& range) const;
    RowColumn RowColumnAt(std::u16string_view address, std::u16string_view sheetName) const;

    // Lookup.
    DispatchRef FindWorkbook(std::u16string_view name) const;
    DispatchRef FindWorksheet(const DispatchRef& workbook, std::u16string_view name) const;
    DispatchRef RangeByAddress(std::u16string_view address, const DispatchRef& worksheet) const;
    DispatchRef FindRange(std::u16string_view address, std::u16string_view sheetName,
                          std::u16string_view bookName) const;

    // True when Excel would refuse to change the range: its sheet protects its contents and the
    // range holds a locked cell. False when a read fails (the write then reports its failure).
    bool IsSheetProtected(const DispatchRef& range) const;
    bool IsWriteProtected(const DispatchRef& range) const;

    // Writing: a formula, a value as typed, or (for an empty text) cleared contents.
    bool WriteCellText(std::u16string_view address, std::u16string_view sheetName,
                       std::u16string_view text) const;

    // The union of up to three special-cell kinds of a range (a type of 0 is skipped for the
    // second and third; a value of 0 asks for every value kind). On a protected sheet, where
    // Excel's SpecialCells fails, the cells are read to find the same ones (cell_kind_walk.h).
    DispatchRef SpecialCellsUnion(const DispatchRef& range, std::int32_t type1, std::int32_t value1,
                                  std::int32_t type2 = 0, std::int32_t value2 = 0,
                                  std::int32_t type3 = 0, std::int32_t value3 = 0);

    // Moving the selection.
    void GoToRange(std::u16string_view address, std::u16string_view sheetName,
                   std::u16string_view bookName) const;
    bool GoToReference(std::u16string_view reference) const;
    void StepActiveCell(bool up) const;

    // Screen geometry. The cell's screen rectangle comes from the pane of its window that shows
    // it (the active pane when none does); with the window's panes read once, many cells cost
    // eight calls each, or ten in a window of several panes.
    double PointsToPixels(double points, bool horizontal);
    DispatchRef WindowOfRange(const DispatchRef& range) const;
    WindowPanes ReadPanes(const DispatchRef& window) const;
    ScreenRect CellScreenRect(const DispatchRef& range) const;
    ScreenRect CellScreenRect(const DispatchRef& range, const WindowPanes& panes) const;
    ScreenRect GridScreenRect(const DispatchRef& window, bool skipRefinement);
    void KeepOffCell(ISelectionFollower& dialog, const DispatchRef& range) const;

  private:
    // The address of a range of several areas whose Address text is text.
    std::u16string AreasAddressText(const DispatchRef& range, const std::u16string& text) const;
    enum class Lookup { Found, NotFound, Failed };
    Lookup LookupWorkbook(std::u16string_view name, DispatchRef& out) const;
    Lookup LookupWorksheet(const DispatchRef& workbook, std::u16string_view name,
                           DispatchRef& out) const;
    static Lookup LookupByName(const DispatchRef& collection, std::u16string_view name,
                               DispatchRef& out);

    double dpiX_ = 0;
    double dpiY_ = 0;
    DispatchRef application_;
    bool busy_ = false;
    bool blockReads_ = true;
    std::int32_t blockCellLimit_ = 16384;
    std::uint64_t changes_ = 0;
    std::shared_ptr<IDesktopInfo> desktop_;
    ProgressFactory progress_;
};

}  // namespace gridmate
