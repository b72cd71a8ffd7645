#include "gridmate/search/range_finder.h"

#include <utility>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/for_each_item.h"
#include "gridmate/search/candidate_cells.h"
#include "gridmate/search/cell_criteria.h"
#include "gridmate/search/pattern.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/range_union.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"

namespace gridmate {

namespace xl = excel;

namespace {

// Posted only when it changes, whichever finder posts.
int lastPercent = 0;

}  // namespace

int LastProgressPercent() {
    return lastPercent;
}

void CRangeFinder::Reset() {
    area_ = column_ = row_ = -1;
    columnCount_ = rowCount_ = -1;
    ranOffEnd_ = false;
    blockArea_ = -1;
    blocks_.SetArea(DispatchRef(), 0, 0, false);
    domain_.clear();
    replaced_.clear();
    written_ = 0;
    keptThreads_ = 0;
    lastError_.clear();
}

FindStatus CRangeFinder::Prepare(bool splitAlways) {
    Reset();
    if (!SelectionEngine().ExcelApplication()) {
        return FindFailed;
    }
    const CompiledPattern pattern = CompileSearchPattern(params_);
    if (HasPatternError(pattern)) {
        lastError_ = PatternErrorText(pattern);
        return FindPatternError;
    }
    if (const FindStatus built = BuildDomain(); built != FindOk) {
        return built;
    }
    std::vector<RangeDataPtr> candidates;
    for (const RangeDataPtr& entry : domain_) {
        CandidateEntries(params_, *entry, candidates);
    }
    domain_ = std::move(candidates);
    if (IsWholeCandidate(params_.criterion.id) && !splitAlways) {
        return FindOk;
    }
    return SplitIntoAreas();
}

FindStatus CRangeFinder::BuildDomain() {
    const DispatchRef& app = SelectionEngine().ExcelApplication();
    switch (params_.within) {
        case WithinWorkbook: {
            const DispatchRef book = app.Get(xl::application::kActiveWorkbook).Object();
            if (!book) {
                return FindFailed;
            }
            const DispatchRef sheets = book.Get(xl::workbook::kSheets).Object();
            const bool counted =
                ForEachItem(sheets, xl::collection::kCount, [&](const DispatchRef& sheet) {
                    // A chart sheet has no used range and no cells to search.
                    if (DispatchRef used = sheet.Get(xl::worksheet::kUsedRange).Object()) {
                        domain_.push_back(MakeRangeData(std::move(used), sheet));
                    }
                });
            return counted ? FindOk : FindFailed;
        }
        case WithinSheet: {
            DispatchRef sheet = app.Get(xl::application::kActiveSheet).Object();
            if (!sheet) {
                return FindFailed;
            }
            if (DispatchRef used = sheet.Get(xl::worksheet::kUsedRange).Object()) {
                domain_.push_back(MakeRangeData(std::move(used), std::move(sheet)));
            }
            return FindOk;
        }
        case WithinSelection:
        default: {
            if (params_.rangeAddress.empty()) {
                return FindFailed;
            }
            DispatchRef range =
                WorksheetAccess::Instance().FindRange(params_.rangeAddress, params_.sheetName, u"");
            if (!range) {
                return FindFailed;
            }
            // Excel keeps overlapping areas of a selection; each cell is searched once. The
            // pieces are united again: alone, a single cell would stand for its whole sheet
            // where the candidates are narrowed.
            if (std::vector<DispatchRef> pieces; DisjointAreas(range, pieces)) {
                range = UniteRangeList(app, pieces, WorksheetAccess::Instance().progressFactory());
                if (!range) {
                    return FindFailed;
                }
            }
            domain_.push_back(MakeRangeData(std::move(range), DispatchRef()));
            return FindOk;
        }
    }
}

FindStatus CRangeFinder::SplitIntoAreas() {
    std::vector<RangeDataPtr> split;
    FindStatus status = FindOk;
    for (const RangeDataPtr& entry : domain_) {
        const DispatchRef areas = entry->range.Get(xl::range::kAreas).Object();
        std::int32_t count = 0;
        if (!areas.GetInt(xl::collection::kCount, count) || count < 0) {
            status = FindFailed;
            break;
        }
        for (std::int32_t j = 1; j <= count && status == FindOk; ++j) {
            if (DispatchRef area = areas.Get(xl::collection::kItem, {Variant(j)}).Object()) {
                split.push_back(MakeRangeData(std::move(area), entry->worksheet));
            } else {
                status = FindFailed;
            }
        }
        if (status != FindOk) {
            break;
        }
    }
    domain_ = std::move(split);
    return status;
}

// Before the first step the cursor stands before both ends. Once a walk has run off an end it
// stays there: each further step that way is the end again, until the search is prepared again;
// a step back comes in again from that end.
bool CRangeFinder::StaysAtEnd(bool forward) const {
    return ranOffEnd_ && (area_ < 0) != forward;
}

FindStatus CRangeFinder::Step(bool forward) {
    const auto n = static_cast<std::int32_t>(domain_.size());
    bool enteredArea = false;
    if (StaysAtEnd(forward)) {
        return FindEnd;
    }
    if (area_ < 0 || area_ >= n) {
        area_ = forward ? 0 : n - 1;
        enteredArea = true;
    } else if (forward) {
        std::int32_t& inner = params_.byColumns ? row_ : column_;
        std::int32_t& outer = params_.byColumns ? column_ : row_;
        const std::int32_t innerCount = params_.byColumns ? rowCount_ : columnCount_;
        const std::int32_t outerCount = params_.byColumns ? columnCount_ : rowCount_;
        if (++inner > innerCount) {
            inner = 1;
            if (++outer > outerCount) {
                ++area_;
                enteredArea = true;
            }
        }
    } else {
        std::int32_t& inner = params_.byColumns ? row_ : column_;
        std::int32_t& outer = params_.byColumns ? column_ : row_;
        const std::int32_t innerCount = params_.byColumns ? rowCount_ : columnCount_;
        if (--inner < 1) {
            inner = innerCount;
            if (--outer < 1) {
                --area_;
                enteredArea = true;
            }
        }
    }
    ranOffEnd_ = area_ < 0 || area_ >= n;
    if (ranOffEnd_) {
        return FindEnd;
    }
    if (enteredArea) {
        column_ = row_ = forward ? 1 : -1;
        columnCount_ = rowCount_ = -1;
    }
    const DispatchRef& range = domain_[static_cast<std::size_t>(area_)]->range;
    if (columnCount_ < 0 &&
        (!range.Get(xl::range::kColumns).Object().GetInt(xl::collection::kCount, columnCount_) ||
         columnCount_ < 0)) {
        columnCount_ = -1;
        return FindFailed;
    }
    if (rowCount_ < 0 &&
        (!range.Get(xl::range::kRows).Object().GetInt(xl::collection::kCount, rowCount_) ||
         rowCount_ < 0)) {
        rowCount_ = -1;
        return FindFailed;
    }
    if (columnCount_ < 1 || rowCount_ < 1) {
        return FindFailed;
    }
    if (column_ < 0) {
        column_ = columnCount_;
    }
    if (row_ < 0) {
        row_ = rowCount_;
    }
    return ReportProgress(enteredArea);
}

FindStatus CRangeFinder::ReportProgress(bool enteredArea) {
    if (!progress_) {
        return FindOk;
    }
    const std::int64_t n = static_cast<std::int64_t>(domain_.size());
    std::int64_t percent = area_ * std::int64_t{100} / n;
    if (!enteredArea) {
        // The share of the area's cells visited so far, in the order they are visited.
        const std::int64_t rows = rowCount_, columns = columnCount_;
        const std::int64_t visited =
            params_.byColumns ? (column_ - 1) * rows + row_ : (row_ - 1) * columns + column_;
        percent += visited * 100 / (rows * columns * n);
    }
    if (percent != lastPercent) {
        lastPercent = static_cast<int>(percent);
        progress_->PostProgress(lastPercent);
    }
    // Read at every cell, not only when the percentage moves: Cancel takes effect at once,
    // however many cells a percent is.
    return progress_->IsCancelled() ? FindCancelled : FindOk;
}

FindStatus CRangeFinder::FindNext(bool forward, RangeDataPtr& match) {
    if (domain_.empty()) {
        return FindFailed;
    }
    const int id = params_.criterion.id;
    const auto n = static_cast<std::int32_t>(domain_.size());
    if (IsRowOrColumnCriterion(id)) {
        // Each entry is a matching row or column already.
        if (StaysAtEnd(forward)) {
            return FindEnd;
        }
        if (area_ < 0 || area_ >= n) {
            area_ = forward ? 0 : n - 1;
        } else {
            area_ += forward ? 1 : -1;
        }
        ranOffEnd_ = area_ < 0 || area_ >= n;
        if (ranOffEnd_) {
            return FindEnd;
        }
        match = domain_[static_cast<std::size_t>(area_)];
        return FindFound;
    }
    const bool whole = IsWholeCandidate(id);
    const bool blockReads = WorksheetAccess::Instance().BlockReads();
    for (;;) {
        if (const FindStatus stepped = Step(forward); stepped != FindOk) {
            return stepped;
        }
        const CRangeData& entry = *domain_[static_cast<std::size_t>(area_)];
        if (blockReads) {
            if (blockArea_ != area_) {
                blocks_.SetArea(entry.range, rowCount_, columnCount_, params_.byColumns);
                blockArea_ = area_;
            }
            ICellView& view = blocks_.At(row_, column_, forward);
            if (whole || CellAccepted(params_, view)) {
                DispatchRef cell = view.Object();
                if (!cell) {
                    return FindFailed;
                }
                match = MakeRangeData(std::move(cell), entry.worksheet);
                return FindFound;
            }
            continue;
        }
        DispatchRef cell =
            entry.range.Get(xl::range::kItem, {Variant(row_), Variant(column_)}).Object();
        if (!cell) {
            return FindFailed;
        }
        if (whole || CellAccepted(params_, cell)) {
            match = MakeRangeData(std::move(cell), entry.worksheet);
            return FindFound;
        }
    }
}

FindStatus CRangeFinder::ReplaceMatch(const RangeDataPtr& match) {
    if (!match || !match->range) {
        return FindPatternError;
    }
    if (!replaced_.insert(match).second) {
        return FindOk;
    }
    const CompiledPattern pattern = CompileSearchPattern(params_);
    if (HasPatternError(pattern)) {
        return FindPatternError;
    }
    // Criteria without a pattern give the found cell the replacement as its text, and so does a
    // pattern criterion to a cell without text (a negative one finds such cells).
    std::u16string text = params_.Replacement();
    if (UsesPattern(params_.criterion.id)) {
        if (!pattern) {
            return FindOk;  // nothing was searched for
        }
        // A cell that cannot be read may hold anything: it is never written over.
        std::u16string found;
        if (!ReadCellText(match->range, params_.lookIn, found)) {
            return FindFailed;
        }
        if (!found.empty()) {
            // A negative criterion found a text without the pattern: it keeps its content.
            if (IsNegativeTextCriterion(params_.criterion.id) ||
                ReplaceMatches(params_, found, text) == 0) {
                return FindOk;  // or it changed since it was found
            }
        }
    }
    JournalAction action(CWriteJournal::Instance(), u"Replace");
    return WriteCell(match->range, text);
}

FindStatus CRangeFinder::WriteCell(const DispatchRef& cell, const std::u16string& text) {
    // Cells read ahead in blocks are read again after a write.
    WorksheetAccess::Instance().NoteSheetChange();
    const FindStatus status = WriteCellAs(cell, text);
    if (status == FindOk && CWriteJournal::Instance().LastWriteChanges() > 0) {
        ++written_;
    }
    if (status == FindKept) {
        ++keptThreads_;
        lastError_ = ThreadedCommentKeptText();
    }
    if (status == FindFailed && WorksheetAccess::Instance().IsWriteProtected(cell)) {
        lastError_ = ProtectedSheetText();
        return FindProtected;
    }
    return status;
}

FindStatus CRangeFinder::WriteCellAs(const DispatchRef& cell, const std::u16string& text) const {
    switch (params_.lookIn) {
        case LookInComments: {
            std::u16string now;
            if (!WorksheetAccess::Instance().TryCommentText(cell, now)) {
                return FindFailed;
            }
            if (WorksheetAccess::IsThreadedCommentText(now)) {
                return FindKept;
            }
            // A cell without a comment gets none.
            return CWriteJournal::Instance().WriteComment(cell, text) ? FindOk : FindFailed;
        }
        case LookInFormula:
            // Through the journal, which keeps what the cell held for Undo; a text beginning with
            // "=" becomes a formula, as a put of either Formula or Value makes it.
            return CWriteJournal::Instance().WriteCell(cell, text) ? FindOk : FindFailed;
        case LookInText:
        case LookInValue:
        default:
            // Replacing in a text gives a text: "No. 1-2" without "No. " stays the text "1-2"
            // rather than becoming a date. A number, a date or an empty cell gets the new text as
            // typed.
            return CWriteJournal::Instance().WriteCell(cell, text, WriteAs::KeepText) ? FindOk
                                                                                      : FindFailed;
    }
}

// True (with LastError set) when a match is a locked cell of a protected sheet. Walks the matches
// only when a sheet of the domain is protected; leaves the cursor before the start.
bool CRangeFinder::AnyMatchLocked() {
    const WorksheetAccess& access = WorksheetAccess::Instance();
    bool anyProtected = false;
    for (const RangeDataPtr& entry : domain_) {
        if (access.IsSheetProtected(entry->range)) {
            anyProtected = true;
            break;
        }
    }
    bool locked = false;
    if (anyProtected) {
        area_ = column_ = row_ = -1;
        ranOffEnd_ = false;
        RangeDataPtr match;
        while (!locked && FindNext(true, match) == FindFound) {
            locked = access.IsWriteProtected(match->range);
        }
    }
    area_ = column_ = row_ = -1;
    ranOffEnd_ = false;
    if (locked) {
        lastError_ = ProtectedSheetText();
    }
    return locked;
}

FindStatus CRangeFinder::ReplaceAll() {
    if (AnyMatchLocked()) {
        return FindProtected;
    }
    // Every cell replaced is one step of the add-in's Undo.
    JournalAction action(CWriteJournal::Instance(), u"Replace All");
    written_ = 0;
    keptThreads_ = 0;
    area_ = column_ = row_ = -1;
    ranOffEnd_ = false;
    for (;;) {
        RangeDataPtr match;
        const FindStatus status = FindNext(true, match);
        if (status != FindFound) {
            return status == FindEnd ? FindOk : status;
        }
        // A cell that cannot be written does not stop the others.
        if (ReplaceMatch(match) == FindProtected) {
            return FindProtected;  // protected since the matches were checked
        }
    }
}

bool CRangeFinder::CollectMatches(std::vector<RangeDataPtr>& matches) {
    matches.clear();
    if (Prepare(false) != FindOk) {
        return true;
    }
    if (IsWholeCandidate(params_.criterion.id)) {
        matches = domain_;
        return matches.empty();
    }
    RangeDataPtr match;
    while (FindNext(true, match) == FindFound) {
        matches.push_back(match);
    }
    return matches.empty();
}

}  // namespace gridmate
