/*
 * Collects a search's matches with CRangeFinder and may narrow them to the first cell, or to all
 * but the first cell. Unless a row or column criterion is in use, it may then widen them to entire
 * rows or columns. Each run of consecutive matches on the same worksheet is united and selected
 * there. A workbook-wide search first gives every worksheet a fresh one-cell selection and
 * reactivates the starting sheet at the end. A search elsewhere can add to, subtract from or
 * intersect Excel's present selection through the box arithmetic. A true return means nothing was
 * selected, and the result is then left empty.
 */
#include "gridmate/selection/select_matches.h"

#include <set>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/for_each_item.h"
#include "gridmate/search/range_finder.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/modify_selection.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

namespace xl = excel;

namespace {

// The entire rows (or columns) of the matches, each once per worksheet.
std::vector<RangeDataPtr> ExpandToLines(const std::vector<RangeDataPtr>& matches, bool rows) {
    // taken holds row or column numbers already emitted. It is cleared whenever the worksheet
    // changes, so row 2 on two sheets yields a line on each.
    std::vector<RangeDataPtr> lines;
    std::set<std::int32_t> taken;
    const DispatchRef* lastSheet = nullptr;
    for (const RangeDataPtr& match : matches) {
        if (lastSheet && !lastSheet->SameObject(match->worksheet)) {
            taken.clear();
        }
        lastSheet = &match->worksheet;
        // A match may have several areas, and each area is walked line by line. For example,
        // matches at A2 and C2 both reach row 2, which is kept once.
        const DispatchRef areas = match->range.Get(xl::range::kAreas).Object();
        ForEachItem(areas, xl::collection::kCount, [&](const DispatchRef& area) {
            const DispatchRef parts =
                area.Get(rows ? xl::range::kRows : xl::range::kColumns).Object();
            ForEachItem(parts, xl::range::kCount, [&](const DispatchRef& line) {
                std::int32_t number = 0;
                // A line whose number cannot be read, or that is already taken, is skipped.
                if (!line.GetInt(rows ? xl::range::kRow : xl::range::kColumn, number) ||
                    !taken.insert(number).second) {
                    return;
                }
                if (DispatchRef whole =
                        line.Get(rows ? xl::range::kEntireRow : xl::range::kEntireColumn)
                            .Object()) {
                    // The line keeps its match's worksheet, so SelectMatches still groups the
                    // lines by sheet.
                    lines.push_back(MakeRangeData(std::move(whole), match->worksheet));
                }
            });
        });
    }
    return lines;
}

// Leaves every worksheet of the active workbook with its top-left visible cell selected, so
// that no sheet keeps a selection from before.
void ResetSheetSelections(const DispatchRef& app) {
    // Each worksheet is activated in turn because the visible range is read from the active
    // window. A sheet that fails to activate is skipped.
    const DispatchRef book = app.Get(xl::application::kActiveWorkbook).Object();
    const DispatchRef sheets = book.Get(xl::workbook::kWorksheets).Object();
    ForEachItem(sheets, xl::collection::kCount, [&](const DispatchRef& sheet) {
        if (!sheet.Call(xl::worksheet::kActivate).ok()) {
            return;
        }
        const DispatchRef window = app.Get(xl::application::kActiveWindow).Object();
        const DispatchRef visible = window.Get(xl::window::kVisibleRange).Object();
        // Item(1, 1) of the visible range is its top-left cell. For example, a window scrolled to
        // row 4 and column 2 selects B4.
        visible.Get(xl::range::kItem, {Variant(1), Variant(1)}).Object().Call(xl::range::kSelect);
    });
}

// Keeps the progress window out of the way while Excel's selection changes.
class HiddenProgress {
  public:
    // Hides on construction and shows again on destruction, so every return from SelectMatches
    // after this point brings the progress window back.
    explicit HiddenProgress(IProgressSink* progress) : progress_(progress) {
        if (progress_) {
            progress_->Hide();
        }
    }
    ~HiddenProgress() {
        if (progress_) {
            progress_->Show();
        }
    }
    HiddenProgress(const HiddenProgress&) = delete;
    HiddenProgress& operator=(const HiddenProgress&) = delete;

  private:
    IProgressSink* progress_;
};

// The rectangles of a range (its absolute A1 address); none when it cannot be read.
std::optional<CellBoxes> BoxesOf(const DispatchRef& range) {
    // Empty when the address text does not parse as A1 areas.
    return ParseA1Boxes(WorksheetAccess::Instance().AddressText(range));
}

DispatchRef SheetOf(const RangeDataPtr& match) {
    // Matches found within a given range carry no worksheet, so the range's own Worksheet property
    // is used instead.
    return match->worksheet ? match->worksheet : match->range.Get(xl::range::kWorksheet).Object();
}

// Narrows the matches to the first cell, or to all but the first cell, of the search order. False
// when nothing is left.
bool NarrowToFirstCell(std::vector<RangeDataPtr>& matches, bool exceptFirst) {
    // front() needs matches to be non-empty.
    const RangeDataPtr first = matches.front();
    const std::optional<CellBoxes> boxes = BoxesOf(first->range);
    if (!boxes || boxes->empty()) {
        return false;
    }
    // The first cell is the top-left corner of the first box of the first match. For example,
    // A1:B1,B3 gives A1.
    const CellBox firstCell{boxes->front().top, boxes->front().left, boxes->front().top,
                            boxes->front().left};
    const DispatchRef sheet = SheetOf(first);
    if (!exceptFirst) {
        DispatchRef cell = RangeOfBoxes(sheet, {firstCell});
        matches.assign(1, MakeRangeData(std::move(cell), first->worksheet));
        return static_cast<bool>(matches.front()->range);
    }
    // Every box of the first match loses that one cell. For example, A1:B2 minus A1 leaves A2:B2
    // and B1. Later matches are kept whole.
    CellBoxes rest;
    for (const CellBox& box : *boxes) {
        const CellBoxes parts = SubtractBox(box, firstCell);
        rest.insert(rest.end(), parts.begin(), parts.end());
    }
    std::vector<RangeDataPtr> narrowed;
    // A single-cell first match leaves rest empty, so only the later matches remain. The call
    // fails when there are none.
    if (!rest.empty()) {
        DispatchRef remaining = RangeOfBoxes(sheet, rest);
        if (!remaining) {
            return false;
        }
        narrowed.push_back(MakeRangeData(std::move(remaining), first->worksheet));
    }
    narrowed.insert(narrowed.end(), matches.begin() + 1, matches.end());
    matches = std::move(narrowed);
    return !matches.empty();
}

std::int64_t CellCount(const std::vector<RangeDataPtr>& matches) {
    // Sums each range's Count, skipping unreadable or non-positive counts. For example, A1:B1 plus
    // B3 gives 3.
    std::int64_t count = 0;
    for (const RangeDataPtr& match : matches) {
        std::int32_t cells = 0;
        if (match->range.GetInt(xl::range::kCount, cells) && cells > 0) {
            count += cells;
        }
    }
    return count;
}

// Combines what is about to be selected on one sheet with Excel's selection there; the range
// to select, or empty when no cell is left.
DispatchRef CombineWithSelection(SelectionCombine how, const DispatchRef& united,
                                 const DispatchRef& sheet) {
    SheetSelection present;
    const std::optional<CellBoxes> made = BoxesOf(united);
    // If the union's address does not parse, the selection cannot be read, or the selection is on
    // another sheet, the union is returned unchanged and behaves as a replace.
    if (!made || !ReadSelection(present) || !present.sheet.SameObject(sheet)) {
        return united;
    }
    // For example, selection A1:C3 with matches A1, B2 and C3: subtracting leaves six cells, and
    // intersecting leaves the three matches.
    const CellBoxes result = CombineSelections(how, present.boxes, *made);
    return result.empty() ? DispatchRef() : RangeOfBoxes(sheet, result);
}

}  // namespace

bool SelectMatches(const CSearchParams& params, IProgressSink* progress, SelectedMatches& result,
                   const SelectOptions& options) {
    // Clearing first means every true return below leaves the result empty.
    result = {};
    CRangeFinder finder(params);
    finder.AttachProgress(progress);
    std::vector<RangeDataPtr> matches;
    // A true from CollectMatches ends with nothing selected.
    if (finder.CollectMatches(matches)) {
        return true;
    }
    // Without nothingOnCancel, a cancelled collecting continues with the matches gathered so far.
    if (options.nothingOnCancel && progress != nullptr && progress->IsCancelled()) {
        return true;
    }
    // Row and column criteria are never narrowed to a first cell.
    if (options.range != SelectAllMatches && !IsRowOrColumnCriterion(params.criterion.id)) {
        if (!NarrowToFirstCell(matches, options.range == SelectExceptFirstCell)) {
            return true;
        }
        // Every entry is a range now, counted by its cells.
        const std::int64_t cells = CellCount(matches);
        if (cells < 1) {
            return true;
        }
    }
    const int id = params.criterion.id;
    std::int64_t count = static_cast<std::int64_t>(matches.size());
    // By default the count is the number of match entries. Whole-candidate criteria and narrowed
    // matches count cells instead, because one entry may hold many cells (for example, five empty
    // cells in fewer ranges).
    if (IsWholeCandidate(id) || options.range != SelectAllMatches) {
        count = CellCount(matches);
    }
    if (count < 1) {
        return true;
    }
    // Only criteria that enable the select-object choice are widened. A row criterion keeps the
    // cells it found, whatever selectObject says.
    if (params.criterion.selectObjectEnabled &&
        (params.selectObject == SelectEntireRows || params.selectObject == SelectEntireColumns)) {
        std::vector<RangeDataPtr> lines =
            ExpandToLines(matches, params.selectObject == SelectEntireRows);
        if (!lines.empty()) {
            matches = std::move(lines);
            // The count becomes the number of distinct lines. For example, x in A2, C2 and C4
            // gives 2 rows.
            count = static_cast<std::int64_t>(matches.size());
        }
    }
    result.count = count;

    const CSelectionEngine& engine = SelectionEngine();
    const DispatchRef& app = engine.ExcelApplication();
    HiddenProgress hidden(progress);
    DispatchRef activeSheet;
    // The active sheet is saved only here, because resetting the selections and selecting on each
    // matched sheet both activate other sheets.
    if (params.within == WithinWorkbook) {
        activeSheet = app.Get(xl::application::kActiveSheet).Object();
        ResetSheetSelections(app);
    }
    // One union per run of entries on the same worksheet.
    for (std::size_t start = 0; start < matches.size();) {
        const DispatchRef& sheet = matches[start]->worksheet;
        std::vector<DispatchRef> ranges;
        std::size_t end = start;
        // Only consecutive entries on the same sheet share a union.
        for (; end < matches.size() && matches[end]->worksheet.SameObject(sheet); ++end) {
            ranges.push_back(matches[end]->range);
        }
        start = end;
        DispatchRef united;
        // If a union fails, that group is skipped and nothing is selected on its sheet.
        if (!engine.UniteRanges(ranges, united)) {
            continue;
        }
        if (!result.first) {
            result.first = MakeRangeData(united, sheet);
        }
        // Select acts on the active sheet in Excel, so the matched sheet is activated first. A
        // range-only search has no sheet and relies on the one already active.
        if (sheet) {
            sheet.Call(xl::worksheet::kActivate);
        }
        // A workbook-wide search always replaces the selection, even when a combine mode is given.
        if (options.combine != SelectionCombine::Replace && params.within != WithinWorkbook) {
            united =
                CombineWithSelection(options.combine, united,
                                     sheet ? sheet : united.Get(xl::range::kWorksheet).Object());
            if (!united) {
                // Returning before Select leaves Excel's selection as it was, and the caller sees
                // the same empty result as for no match.
                result = {};
                return true;  // no cell is left: the selection stays as it was
            }
            result.first = MakeRangeData(united, sheet);
            std::int32_t cells = 0;
            // The count becomes the combined range's cells; if they cannot be read, the earlier
            // count is kept.
            result.count = united.GetInt(xl::range::kCount, cells) ? cells : result.count;
        }
        united.Call(xl::range::kSelect);
    }
    // Reached only when no union succeeded. count being at least 1 guarantees matches is non-empty
    // here.
    if (!result.first) {
        result.first = matches.front();
        result.first->range.Call(xl::range::kSelect);
    }
    if (activeSheet) {
        activeSheet.Call(xl::worksheet::kActivate);
    }
    // False reports that a selection was made.
    return false;
}

}  // namespace gridmate
