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

namespace gridmate {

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
    DispatchRef application_;
    ProgressFactory progress_;
};

// The process-wide engine, created on first use and kept until the process ends.
CSelectionEngine& SelectionEngine();

// What the tools that write cells tell the user when a cell to change is locked on a protected
// sheet: nothing was changed.
std::u16string ProtectedSheetText();

}  // namespace gridmate
