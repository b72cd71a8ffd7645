#include "gridmate/search/selection_engine.h"

#include "gridmate/resources/string_table.h"

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/range_union.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

namespace xl = excel;

CSelectionEngine& SelectionEngine() {
    static CSelectionEngine* engine = new CSelectionEngine();  // lives until the process ends
    return *engine;
}

bool CSelectionEngine::CurrentSelection(DispatchRef& range) const {
    range = application_.Get(xl::application::kSelection).Object();
    return static_cast<bool>(range);
}

bool CSelectionEngine::HasSeveralCells(const DispatchRef& range) const {
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    std::int32_t count = 0;
    if (!areas.GetInt(xl::collection::kCount, count)) {
        return false;
    }
    if (count > 1) {
        return true;
    }
    const DispatchRef first = areas.Get(xl::collection::kItem, {Variant(1)}).Object();
    std::int32_t cells = 0;
    return first.GetInt(xl::range::kCount, cells) && cells > 1;
}

std::int32_t CSelectionEngine::CollectCells(const DispatchRef& range, std::int32_t limit,
                                            std::vector<DispatchRef>& cells) const {
    const std::size_t start = cells.size();
    auto size = [&] { return static_cast<std::int32_t>(cells.size()); };
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    if (!areas) {
        return size();
    }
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
    for (std::int32_t i = 1; i <= areaCount; ++i) {
        const DispatchRef area = areas.Get(xl::collection::kItem, {Variant(i)}).Object();
        std::int32_t columns = 0, rows = 0;
        if (!area.Get(xl::range::kColumns).Object().GetInt(xl::range::kCount, columns) ||
            !area.Get(xl::range::kRows).Object().GetInt(xl::range::kCount, rows)) {
            return failed();
        }
        for (std::int32_t j = 1; j <= rows; ++j) {
            for (std::int32_t k = 1; k <= columns; ++k) {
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
    WorksheetAccess& access = WorksheetAccess::Instance();
    const DispatchRef range = access.FindRange(address, sheetName, bookName);
    if (!range) {
        return static_cast<std::int32_t>(cells.size());
    }
    if (!HasSeveralCells(range)) {
        cells.push_back(range);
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
            CollectCells(found, limit, cells);
        }
    }
    return static_cast<std::int32_t>(cells.size());
}

bool CSelectionEngine::UniteRanges(std::span<const DispatchRef> ranges, DispatchRef& united) const {
    united = UniteRangeList(application_, ranges, progress_);
    return static_cast<bool>(united);
}

namespace {

template <typename Read>
std::vector<std::u16string> TextsOf(std::span<const DispatchRef> cells, Read read) {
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
    std::erase_if(texts, [](const std::u16string& t) { return t.empty(); });
    return texts;
}

std::u16string ProtectedSheetText() {
    return std::u16string(ResourceString(IDS_SHEET_PROTECTED));
}

}  // namespace gridmate
