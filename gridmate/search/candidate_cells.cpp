#include "gridmate/search/candidate_cells.h"

#include <cstdint>
#include <functional>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/for_each_item.h"
#include "gridmate/search/cell_criteria.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

namespace xl = excel;

namespace {

// Empty when no cell holds a formula or a value. A line whose cells cannot be listed counts as
// empty; a cell that cannot be read does not.
bool LineIsEmpty(const DispatchRef& line, bool isRow) {
    const DispatchRef cells = line.Get(isRow ? xl::range::kColumns : xl::range::kRows).Object();
    std::int32_t count = 0;
    if (!cells.GetInt(xl::range::kCount, count) || count < 0) {
        return true;
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        const DispatchRef cell = cells.Get(xl::range::kItem, {Variant(i)}).Object();
        const InvokeResult formula = cell.Get(xl::range::kHasFormula);
        const InvokeResult value = cell.Get(xl::range::kValue, {Variant::Missing()});
        if (!formula.ok() || !value.ok()) {
            return false;
        }
        if ((formula.value.IsBool() && formula.value.AsBool()) ||
            !(value.value.IsEmpty() || value.value.IsNull())) {
            return false;
        }
    }
    return true;
}

// The rows (or columns) of every area of the range that the criterion picks, in order, by their
// absolute numbers on the sheet.
void MatchingLines(const CSearchParams& params, const CRangeData& entry,
                   std::vector<RangeDataPtr>& out) {
    const int id = params.criterion.id;
    const bool isRow = id == IDS_CRIT_ODD_ROWS || id == IDS_CRIT_EVEN_ROWS ||
                       id == IDS_CRIT_EVERY_N_ROWS || id == IDS_CRIT_EMPTY_ROWS;
    std::int32_t every = 0;
    if (id == IDS_CRIT_EVERY_N_ROWS || id == IDS_CRIT_EVERY_N_COLUMNS) {
        every = IntegerReading(params.text1);
        if (every < 1) {
            return;
        }
    }
    auto picks = [&](const DispatchRef& line) {
        std::int32_t number = 0;
        if (!line.GetInt(isRow ? xl::range::kRow : xl::range::kColumn, number)) {
            return false;
        }
        switch (id) {
            case IDS_CRIT_ODD_ROWS:
            case IDS_CRIT_ODD_COLUMNS:
                return number % 2 != 0;
            case IDS_CRIT_EVEN_ROWS:
            case IDS_CRIT_EVEN_COLUMNS:
                return number % 2 == 0;
            case IDS_CRIT_EVERY_N_ROWS:
            case IDS_CRIT_EVERY_N_COLUMNS:
                return number == 1 || number % every == 0;
            default:
                return LineIsEmpty(line, isRow);
        }
    };
    // Rows and Columns of a range cover its first area only, so each area is asked in turn.
    const DispatchRef areas = entry.range.Get(xl::range::kAreas).Object();
    ForEachItem(areas, xl::collection::kCount, [&](const DispatchRef& area) {
        const DispatchRef lines = area.Get(isRow ? xl::range::kRows : xl::range::kColumns).Object();
        ForEachItem(lines, xl::range::kCount, [&](const DispatchRef& line) {
            if (picks(line)) {
                out.push_back(MakeRangeData(line, entry.worksheet));
            }
        });
    });
}

void HyperlinkRanges(const CRangeData& entry, std::vector<RangeDataPtr>& out) {
    const DispatchRef links = entry.range.Get(xl::range::kHyperlinks).Object();
    ForEachItem(links, xl::collection::kCount, [&](const DispatchRef& link) {
        if (DispatchRef range = link.Get(xl::hyperlink::kRange).Object()) {
            out.push_back(MakeRangeData(std::move(range), entry.worksheet));
        }
    });
}

struct Kind {
    std::int32_t type = 0;
    std::int32_t value = 0;  // 0: every value kind
};

void SpecialCells(const CRangeData& entry, Kind first, Kind second,
                  std::vector<RangeDataPtr>& out) {
    if (DispatchRef found = WorksheetAccess::Instance().SpecialCellsUnion(
            entry.range, first.type, first.value, second.type, second.value)) {
        out.push_back(MakeRangeData(std::move(found), entry.worksheet));
    }
}

}  // namespace

void CandidateEntries(const CSearchParams& params, const CRangeData& entry,
                      std::vector<RangeDataPtr>& candidates) {
    constexpr Kind kBlanks{xl::cell_type::kBlanks};
    constexpr Kind kConstants{xl::cell_type::kConstants};
    constexpr Kind kFormulas{xl::cell_type::kFormulas};
    constexpr Kind kComments{xl::cell_type::kComments};
    constexpr Kind kNone{};
    const int id = params.criterion.id;
    if (IsRowOrColumnCriterion(id)) {
        MatchingLines(params, entry, candidates);
        return;
    }
    switch (id) {
        case IDS_CRIT_LINK_TO_WEB:
        case IDS_CRIT_LINK_TO_SHEET:
        case IDS_CRIT_LINK_TO_FILE:
        case IDS_CRIT_HAS_HYPERLINK:
            HyperlinkRanges(entry, candidates);
            return;
        case IDS_CRIT_EMPTY_CELLS:
            SpecialCells(entry, kBlanks, kNone, candidates);
            return;
        case IDS_CRIT_NOT_EMPTY_CELLS:
            SpecialCells(entry, kConstants, kFormulas, candidates);
            return;
        case IDS_CRIT_FALSE:
        case IDS_CRIT_TRUE:
            SpecialCells(entry, {xl::cell_type::kConstants, xl::cell_value::kLogical},
                         {xl::cell_type::kFormulas, xl::cell_value::kLogical}, candidates);
            return;
        case IDS_CRIT_CONSTANT:
            SpecialCells(entry, kConstants, kNone, candidates);
            return;
        case IDS_CRIT_HAS_FORMULA:
        case IDS_CRIT_FORMULA_REF_FILE:
        case IDS_CRIT_FORMULA_REF_SHEET:
            SpecialCells(entry, kFormulas, kNone, candidates);
            return;
        case IDS_CRIT_ERROR_CELLS:
            SpecialCells(entry, {xl::cell_type::kFormulas, xl::cell_value::kErrors}, kNone,
                         candidates);
            return;
        case IDS_CRIT_HAS_COMMENT:
            SpecialCells(entry, kComments, kNone, candidates);
            return;
        case IDS_CRIT_USED_RANGE: {
            const DispatchRef sheet = entry.range.Get(xl::range::kWorksheet).Object();
            if (DispatchRef used = sheet.Get(xl::worksheet::kUsedRange).Object()) {
                candidates.push_back(MakeRangeData(std::move(used), entry.worksheet));
            }
            return;
        }
        default:
            break;
    }
    switch (params.lookIn) {
        case LookInFormula:
            SpecialCells(entry, kFormulas, kNone, candidates);
            return;
        case LookInComments:
            SpecialCells(entry, kComments, kNone, candidates);
            return;
        default:
            SpecialCells(entry, kConstants, kFormulas, candidates);
            return;
    }
}

}  // namespace gridmate
