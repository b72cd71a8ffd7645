#include "gridmate/selection/select_matches.h"

#include <set>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/for_each_item.h"
#include "gridmate/search/range_finder.h"
#include "gridmate/search/selection_engine.h"

namespace gridmate {

namespace xl = excel;

namespace {

// The entire rows (or columns) of the matches, each once per worksheet.
std::vector<RangeDataPtr> ExpandToLines(const std::vector<RangeDataPtr>& matches, bool rows) {
    std::vector<RangeDataPtr> lines;
    std::set<std::int32_t> taken;
    const DispatchRef* lastSheet = nullptr;
    for (const RangeDataPtr& match : matches) {
        if (lastSheet && !lastSheet->SameObject(match->worksheet)) {
            taken.clear();
        }
        lastSheet = &match->worksheet;
        const DispatchRef areas = match->range.Get(xl::range::kAreas).Object();
        ForEachItem(areas, xl::collection::kCount, [&](const DispatchRef& area) {
            const DispatchRef parts =
                area.Get(rows ? xl::range::kRows : xl::range::kColumns).Object();
            ForEachItem(parts, xl::range::kCount, [&](const DispatchRef& line) {
                std::int32_t number = 0;
                if (!line.GetInt(rows ? xl::range::kRow : xl::range::kColumn, number) ||
                    !taken.insert(number).second) {
                    return;
                }
                if (DispatchRef whole =
                        line.Get(rows ? xl::range::kEntireRow : xl::range::kEntireColumn)
                            .Object()) {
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
    const DispatchRef book = app.Get(xl::application::kActiveWorkbook).Object();
    const DispatchRef sheets = book.Get(xl::workbook::kWorksheets).Object();
    ForEachItem(sheets, xl::collection::kCount, [&](const DispatchRef& sheet) {
        if (!sheet.Call(xl::worksheet::kActivate).ok()) {
            return;
        }
        const DispatchRef window = app.Get(xl::application::kActiveWindow).Object();
        const DispatchRef visible = window.Get(xl::window::kVisibleRange).Object();
        visible.Get(xl::range::kItem, {Variant(1), Variant(1)}).Object().Call(xl::range::kSelect);
    });
}

// Keeps the progress window out of the way while Excel's selection changes.
class HiddenProgress {
  public:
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

}  // namespace

bool SelectMatches(const CSearchParams& params, IProgressSink* progress, SelectedMatches& result) {
    result = {};
    CRangeFinder finder(params);
    finder.AttachProgress(progress);
    std::vector<RangeDataPtr> matches;
    if (finder.CollectMatches(matches)) {
        return true;
    }
    const int id = params.criterion.id;
    std::int64_t count = static_cast<std::int64_t>(matches.size());
    if (IsWholeCandidate(id)) {
        count = 0;
        for (const RangeDataPtr& match : matches) {
            std::int32_t cells = 0;
            if (match->range.GetInt(xl::range::kCount, cells) && cells > 0) {
                count += cells;
            }
        }
    }
    if (count < 1) {
        return true;
    }
    if (params.criterion.selectObjectEnabled &&
        (params.selectObject == SelectEntireRows || params.selectObject == SelectEntireColumns)) {
        std::vector<RangeDataPtr> lines =
            ExpandToLines(matches, params.selectObject == SelectEntireRows);
        if (!lines.empty()) {
            matches = std::move(lines);
            count = static_cast<std::int64_t>(matches.size());
        }
    }
    result.count = count;

    const CSelectionEngine& engine = SelectionEngine();
    const DispatchRef& app = engine.ExcelApplication();
    HiddenProgress hidden(progress);
    DispatchRef activeSheet;
    if (params.within == WithinWorkbook) {
        activeSheet = app.Get(xl::application::kActiveSheet).Object();
        ResetSheetSelections(app);
    }
    // One union per run of entries on the same worksheet.
    for (std::size_t start = 0; start < matches.size();) {
        const DispatchRef& sheet = matches[start]->worksheet;
        std::vector<DispatchRef> ranges;
        std::size_t end = start;
        for (; end < matches.size() && matches[end]->worksheet.SameObject(sheet); ++end) {
            ranges.push_back(matches[end]->range);
        }
        start = end;
        DispatchRef united;
        if (!engine.UniteRanges(ranges, united)) {
            continue;
        }
        if (!result.first) {
            result.first = MakeRangeData(united, sheet);
        }
        if (sheet) {
            sheet.Call(xl::worksheet::kActivate);
        }
        united.Call(xl::range::kSelect);
    }
    if (!result.first) {
        result.first = matches.front();
        result.first->range.Call(xl::range::kSelect);
    }
    if (activeSheet) {
        activeSheet.Call(xl::worksheet::kActivate);
    }
    return false;
}

}  // namespace gridmate
