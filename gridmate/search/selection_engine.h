// CSelectionEngine: the process-wide holder of Excel's application for the search and selection
// features, with its range services (the current selection, the cells of a range, unions of
// many ranges, and the text lists of the text tools).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/worksheet/cell_view.h"

namespace gridmate {

// What the text tools know of one target cell before they change anything.
struct TargetCellTexts {
    std::u16string text;     // the text the tool works on
    std::u16string address;  // absolute A1, the merged area's for a cell inside one
    std::u16string topLeft;  // of a merged area: the address of its top-left cell
    bool hidden = false;     // a cell of a merged area other than its top-left one
    std::u16string formula;  // the formula text, when asked for
    bool readable = true;    // false when a read failed (the cell is then never written)
};

class CSelectionEngine {
  public:
    CSelectionEngine() = default;
    CSelectionEngine(const CSelectionEngine&) = delete;
    CSelectionEngine& operator=(const CSelectionEngine&) = delete;

    const DispatchRef& ExcelApplication() const { return application_; }
    void SetExcelApplication(DispatchRef application) { application_ = std::move(application); }
    // Makes the progress sinks of large unions.
    void SetProgressFactory(ProgressFactory factory) { progress_ = std::move(factory); }

    // Excel's current selection; false without an application or when the call fails.
    bool CurrentSelection(DispatchRef& range) const;
    // True when the range has several areas or its one area several cells.
    bool HasSeveralCells(const DispatchRef& range) const;
    // Appends the single cells of the range, area by area and row by row, until the list holds
    // limit cells (no limit when limit is 0 or less). A failing call adds nothing. Returns the
    // size of the list.
    std::int32_t CollectCells(const DispatchRef& range, std::int32_t limit,
                              std::vector<DispatchRef>& cells) const;
    // The cells the text tools work on: of a range of several cells its formula, constant and
    // blank cells (each kind when asked for, in that order); a single cell itself.
    std::int32_t CellsOfTarget(std::u16string_view address, std::u16string_view sheetName,
                               std::u16string_view bookName, std::int32_t limit, bool withBlanks,
                               bool withConstants, bool withFormulas,
                               std::vector<DispatchRef>& cells) const;
    // The cells of CellsOfTarget (in the same order and with the same limit) with their texts of
    // the kind asked for, their addresses and, with formulas set, their formula texts; target is
    // the range looked up. Read in blocks unless WorksheetAccess reads cell by cell.
    std::int32_t ReadTargetCells(std::u16string_view address, std::u16string_view sheetName,
                                 std::int32_t limit, bool withBlanks, bool withConstants,
                                 bool withFormulas, CellTextKind kind, bool formulas,
                                 std::vector<TargetCellTexts>& cells, DispatchRef& target) const;
    // One range uniting the list (in batches of 30, the most Union takes); false when the list
    // is empty or a Union call fails.
    bool UniteRanges(std::span<const DispatchRef> ranges, DispatchRef& united) const;

    // Texts of a list of cells for the text tools; empty texts are kept, except in the address
    // list, which leaves them out.
    std::vector<std::u16string> FormulaTexts(std::span<const DispatchRef> cells) const;
    std::vector<std::u16string> DisplayedTexts(std::span<const DispatchRef> cells) const;
    std::vector<std::u16string> ValueTexts(std::span<const DispatchRef> cells) const;
    std::vector<std::u16string> AddressTexts(std::span<const DispatchRef> cells) const;

  private:
    std::int32_t CellsOfRange(const DispatchRef& range, std::int32_t limit, bool withBlanks,
                              bool withConstants, bool withFormulas,
                              std::vector<DispatchRef>& cells) const;

    DispatchRef application_;
    ProgressFactory progress_;
};

// The process-wide engine, created on first use and kept until the process ends.
CSelectionEngine& SelectionEngine();

// What the tools that write cells tell the user when a cell to change is locked on a protected
// sheet: nothing was changed.
std::u16string ProtectedSheetText();
// What Replace under Look in Comments tells the user when it leaves a threaded comment alone.
std::u16string ThreadedCommentKeptText();

}  // namespace gridmate
