/*
 * Implements the process-wide selection engine's range services on top of Excel automation calls.
 * CurrentSelection reads the application's selection. CollectCells and CellsOfTarget turn a range
 * into single cells, and ReadTargetCells reads their texts and addresses. ReadTargetCells reads
 * either cell by cell through CSingleCellView or in blocks through CBlockReader, as
 * WorksheetAccess::BlockReads decides. A range of several cells is split by SpecialCells kind,
 * formulas first, then constants, then blanks, so both read paths give the same cells in the same
 * order. UniteRanges passes the list to UniteRangeList with the stored progress factory, and the
 * text lists map each cell through the WorksheetAccess singleton.
 */
#include "gridmate/search/selection_engine.h"

#include "gridmate/resources/string_table.h"

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/cell_blocks.h"
#include "gridmate/worksheet/range_union.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

namespace xl = excel;

CSelectionEngine& SelectionEngine() {
    // The engine is allocated once and never deleted, so it is not torn down during static
    // destruction. The initialisation of a local static is thread-safe since C++11.
    static CSelectionEngine* engine = new CSelectionEngine();  // lives until the process ends
    return *engine;
}

bool CSelectionEngine::CurrentSelection(DispatchRef& range) const {
    // range is overwritten on every call, and is reset when it is not a range, so a false result
    // never leaves an earlier selection in it.
    range = application_.Get(xl::application::kSelection).Object();
    // A selected picture or shape is no range to search.
    if (!WorksheetAccess::IsRange(range)) {
        range.Reset();
    }
    return static_cast<bool>(range);
}

namespace {

// Whether the range has several areas or its one area several cells; false when that cannot be
// read.
bool ReadSeveralCells(const DispatchRef& range, bool& several) {
    // several is cleared first so that a false return never leaves a stale true behind.
    several = false;
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    std::int32_t count = 0;
    if (!areas.GetInt(xl::collection::kCount, count)) {
        return false;
    }
    // Several areas count as several cells without reading any area's size; A1,C3 is two one-cell
    // areas and is therefore several.
    if (count > 1) {
        several = true;
        return true;
    }
    // With one area, its cell count decides the result: A1 gives 1, which is not several, while
    // A1:A2 gives 2.
    const DispatchRef first = areas.Get(xl::collection::kItem, {Variant(1)}).Object();
    std::int32_t cells = 0;
    if (!first.GetInt(xl::range::kCount, cells)) {
        return false;
    }
    several = cells > 1;
    return true;
}

}  // namespace

bool CSelectionEngine::HasSeveralCells(const DispatchRef& range) const {
    bool several = false;
    // A range whose counts cannot be read is reported as not having several cells.
    return ReadSeveralCells(range, several) && several;
}

std::int32_t CSelectionEngine::CollectCells(const DispatchRef& range, std::int32_t limit,
                                            std::vector<DispatchRef>& cells) const {
    // The list size is remembered so that a failure trims back only what this call appended,
    // keeping the cells the list held before.
    const std::size_t start = cells.size();
    auto size = [&] { return static_cast<std::int32_t>(cells.size()); };
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    // A range with no areas, an empty reference for instance, leaves the list as it is and returns
    // its current size.
    if (!areas) {
        return size();
    }
    // A range without a worksheet returns 0 even when the list already held cells, while the other
    // early exits return the list size.
    if (!range.Get(xl::range::kWorksheet).Object()) {
        return 0;
    }
    // A failure part-way gives back nothing rather than a part of the range.
    auto failed = [&] {
        cells.resize(start);
        return size();
    };
    std::int32_t areaCount = 0;
    if (!areas.GetInt(xl::collection::kCount, areaCount)) {
        return failed();
    }
    // Areas and Item indices are 1-based. Cells are taken row by row within each area, so A1:B2
    // gives A1, B1, A2, B2.
    for (std::int32_t i = 1; i <= areaCount; ++i) {
        const DispatchRef area = areas.Get(xl::collection::kItem, {Variant(i)}).Object();
        std::int32_t columns = 0, rows = 0;
        if (!area.Get(xl::range::kColumns).Object().GetInt(xl::range::kCount, columns) ||
            !area.Get(xl::range::kRows).Object().GetInt(xl::range::kCount, rows)) {
            return failed();
        }
        for (std::int32_t j = 1; j <= rows; ++j) {
            for (std::int32_t k = 1; k <= columns; ++k) {
                // The limit counts the whole list, including cells from before this call, and
                // reaching it is not a failure, so the appended cells stay. With two cells already
                // listed and a limit of 3, C1:C3 adds only C1.
                if (limit > 0 && size() >= limit) {
                    return size();
                }
                DispatchRef cell = area.Get(xl::range::kItem, {Variant(j), Variant(k)}).Object();
                if (!cell) {
                    return failed();
                }
                cells.push_back(std::move(cell));
            }
        }
    }
    return size();
}

std::int32_t CSelectionEngine::CellsOfTarget(std::u16string_view address,
                                             std::u16string_view sheetName,
                                             std::u16string_view bookName, std::int32_t limit,
                                             bool withBlanks, bool withConstants, bool withFormulas,
                                             std::vector<DispatchRef>& cells) const {
    const DispatchRef range = WorksheetAccess::Instance().FindRange(address, sheetName, bookName);
    return CellsOfRange(range, limit, withBlanks, withConstants, withFormulas, cells);
}

std::int32_t CSelectionEngine::CellsOfRange(const DispatchRef& range, std::int32_t limit,
                                            bool withBlanks, bool withConstants, bool withFormulas,
                                            std::vector<DispatchRef>& cells) const {
    WorksheetAccess& access = WorksheetAccess::Instance();
    // A range that cannot tell how many cells it has is not taken for one cell: its texts would
    // be read and written over all of it.
    bool several = false;
    // A null range, or one whose cell count cannot be read, appends nothing and returns the
    // current size.
    if (!range || !ReadSeveralCells(range, several)) {
        return static_cast<std::int32_t>(cells.size());
    }
    // A single cell is taken whole whatever its kind, even when every with-flag is false.
    if (!several) {
        cells.push_back(range);
        return static_cast<std::int32_t>(cells.size());
    }
    // The order of this table sets the output order. On a sheet with a formula in B1, constants in
    // A1 and A2 and B2 blank, the cells come out as B1, A1, A2, B2.
    const std::pair<bool, std::int32_t> kinds[] = {{withFormulas, xl::cell_type::kFormulas},
                                                   {withConstants, xl::cell_type::kConstants},
                                                   {withBlanks, xl::cell_type::kBlanks}};
    for (const auto& [wanted, type] : kinds) {
        if (!wanted) {
            continue;
        }
        // A kind with no cells in the range gives an empty reference and is skipped. So D5:D6,
        // holding no constants or formulas, adds nothing when blanks are not asked for.
        if (const DispatchRef found = access.SpecialCellsUnion(range, type, 0)) {
            // Each CollectCells call rolls back only its own kind's cells on failure. The limit
            // still counts the whole list, so once it is full a later kind adds nothing.
            CollectCells(found, limit, cells);
        }
    }
    return static_cast<std::int32_t>(cells.size());
}

namespace {

// Fills one entry. readable ends false when the text, the address or, if asked for, the formula
// cannot be read, or when the address is empty.
void ReadTarget(ICellView& cell, CellTextKind kind, bool formulas, TargetCellTexts& out) {
    out.readable = cell.Text(kind, out.text);
    out.address = cell.AddressText();
    out.readable = out.readable && !out.address.empty();
    // A merged area is written through its top-left cell, which alone holds its value; its other
    // cells hold nothing and are left out, so that no value lands on them through the area.
    if (const std::size_t colon = out.address.find(u':');
        out.readable && colon != std::u16string::npos) {
        out.topLeft = out.address.substr(0, colon);
        const InvokeResult own = cell.Object().Get(xl::range::kAddress);
        // A failed read of the cell's own address makes the whole cell unreadable, so the cell is
        // never written.
        out.readable = own.ok() && own.value.IsString();
        out.hidden = out.readable && own.value.AsString() != out.topLeft;
    }
    if (formulas) {
        // FormulaText comes first in the && so that it runs even for a cell that is already
        // unreadable.
        out.readable = cell.FormulaText(out.formula) && out.readable;
    }
}

// The cells of a range area by area and row by row, read in blocks, until the list holds limit
// cells. A range whose areas cannot be listed adds nothing.
void ReadRangeInBlocks(const DispatchRef& range, std::int32_t limit, CellTextKind kind,
                       bool formulas, std::vector<TargetCellTexts>& cells) {
    // As in CollectCells, a failure reading an area's size trims the list back to this start.
    const std::size_t start = cells.size();
    auto full = [&] { return limit > 0 && static_cast<std::int32_t>(cells.size()) >= limit; };
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    std::int32_t areaCount = 0;
    // No areas, no worksheet or an unreadable area count each add nothing and leave the list as it
    // was.
    if (!areas || !range.Get(xl::range::kWorksheet).Object() ||
        !areas.GetInt(xl::collection::kCount, areaCount)) {
        return;
    }
    CBlockReader reader;
    for (std::int32_t i = 1; i <= areaCount; ++i) {
        const DispatchRef area = areas.Get(xl::collection::kItem, {Variant(i)}).Object();
        std::int32_t columns = 0, rows = 0;
        if (!area.Get(xl::range::kColumns).Object().GetInt(xl::range::kCount, columns) ||
            !area.Get(xl::range::kRows).Object().GetInt(xl::range::kCount, rows)) {
            cells.resize(start);  // nothing rather than a part of the range
            return;
        }
        // One reader serves every area. It is pointed at each area before that area's rows are
        // read.
        reader.SetArea(area, rows, columns, false);
        for (std::int32_t j = 1; j <= rows; ++j) {
            for (std::int32_t k = 1; k <= columns; ++k) {
                // Reaching the limit keeps everything read so far, unlike a failure reading an
                // area's size.
                if (full()) {
                    return;
                }
                // emplace_back adds a default entry, which starts with readable true, and
                // ReadTarget fills it in place.
                ReadTarget(reader.At(j, k, true), kind, formulas, cells.emplace_back());
            }
        }
    }
}

}  // namespace

std::int32_t CSelectionEngine::ReadTargetCells(std::u16string_view address,
                                               std::u16string_view sheetName, std::int32_t limit,
                                               bool withBlanks, bool withConstants,
                                               bool withFormulas, CellTextKind kind, bool formulas,
                                               std::vector<TargetCellTexts>& cells,
                                               DispatchRef& target) const {
    WorksheetAccess& access = WorksheetAccess::Instance();
    // target is set before anything is read, so the caller gets the looked-up range back even when
    // no cells follow. The book name is passed empty.
    target = access.FindRange(address, sheetName, u"");
    // Cell by cell: the same cell list that CellsOfTarget gives, each cell read through a
    // single-cell view.
    if (!access.BlockReads()) {
        std::vector<DispatchRef> ranges;
        CellsOfRange(target, limit, withBlanks, withConstants, withFormulas, ranges);
        for (const DispatchRef& range : ranges) {
            CSingleCellView view(range);
            ReadTarget(view, kind, formulas, cells.emplace_back());
        }
        return static_cast<std::int32_t>(cells.size());
    }
    // The block path repeats CellsOfRange's steps: a single cell is taken whole, and the kinds
    // come in the same order. Each kind's cells are read through ReadRangeInBlocks instead of
    // being collected as references.
    const DispatchRef& range = target;
    bool several = false;
    if (!range || !ReadSeveralCells(range, several)) {
        return static_cast<std::int32_t>(cells.size());
    }
    if (!several) {
        CSingleCellView view(range);
        ReadTarget(view, kind, formulas, cells.emplace_back());
        return static_cast<std::int32_t>(cells.size());
    }
    const std::pair<bool, std::int32_t> kinds[] = {{withFormulas, xl::cell_type::kFormulas},
                                                   {withConstants, xl::cell_type::kConstants},
                                                   {withBlanks, xl::cell_type::kBlanks}};
    for (const auto& [wanted, type] : kinds) {
        if (!wanted) {
            continue;
        }
        if (const DispatchRef found = access.SpecialCellsUnion(range, type, 0)) {
            ReadRangeInBlocks(found, limit, kind, formulas, cells);
        }
    }
    return static_cast<std::int32_t>(cells.size());
}

bool CSelectionEngine::UniteRanges(std::span<const DispatchRef> ranges, DispatchRef& united) const {
    // UniteRangeList does the uniting, with its batches and progress. An empty result means false.
    united = UniteRangeList(application_, ranges, progress_);
    return static_cast<bool>(united);
}

namespace {

template <typename Read>
std::vector<std::u16string> TextsOf(std::span<const DispatchRef> cells, Read read) {
    // Each cell, empty references included, gets exactly one entry in order, so each text lines up
    // with its cell by index.
    std::vector<std::u16string> texts;
    texts.reserve(cells.size());
    for (const DispatchRef& cell : cells) {
        texts.push_back(read(cell));
    }
    return texts;
}

}  // namespace

std::vector<std::u16string> CSelectionEngine::FormulaTexts(
    std::span<const DispatchRef> cells) const {
    return TextsOf(cells,
                   [](const DispatchRef& c) { return WorksheetAccess::Instance().FormulaText(c); });
}

std::vector<std::u16string> CSelectionEngine::DisplayedTexts(
    std::span<const DispatchRef> cells) const {
    return TextsOf(
        cells, [](const DispatchRef& c) { return WorksheetAccess::Instance().DisplayedText(c); });
}

std::vector<std::u16string> CSelectionEngine::ValueTexts(std::span<const DispatchRef> cells) const {
    return TextsOf(cells,
                   [](const DispatchRef& c) { return WorksheetAccess::Instance().ValueText(c); });
}

std::vector<std::u16string> CSelectionEngine::AddressTexts(
    std::span<const DispatchRef> cells) const {
    std::vector<std::u16string> texts = TextsOf(
        cells, [](const DispatchRef& c) { return WorksheetAccess::Instance().AddressText(c); });
    // Only the address list drops empty texts, so it no longer lines up with the cells: four
    // cells, one of them an empty reference, give three addresses.
    std::erase_if(texts, [](const std::u16string& t) { return t.empty(); });
    return texts;
}

std::u16string ProtectedSheetText() {
    // The resource string is copied into an owned string.
    return std::u16string(ResourceString(IDS_SHEET_PROTECTED));
}

std::u16string ThreadedCommentKeptText() {
    return std::u16string(ResourceString(IDS_THREADED_COMMENT_KEPT));
}

}  // namespace gridmate
