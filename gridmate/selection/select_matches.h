// Selecting every match of a search in Excel, for the Selection Helper: the matches (or their
// entire rows or columns) are united per worksheet and selected there.
#pragma once

#include <cstdint>

#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/search/range_data.h"
#include "gridmate/search/search_params.h"
#include "gridmate/selection/selection_arithmetic.h"

namespace gridmate {

struct SelectedMatches {
    RangeDataPtr first;      // the first range selected, with its worksheet
    std::int64_t count = 0;  // what the Selection Helper reports
};

// Which of the matches are selected (the Selection Helper's "Select" list).
enum SelectRange : int {
    SelectAllMatches = 0,
    SelectFirstCellOnly = 1,  // the first match in search order, or the first cell of it
    SelectExceptFirstCell = 2,
};

struct SelectOptions {
    SelectRange range = SelectAllMatches;
    // How the matches meet Excel's selection on the same sheet (the Modify Selection window's
    // choice); a search over several sheets always replaces it.
    SelectionCombine combine = SelectionCombine::Replace;
    // A cancelled collecting selects nothing (else what was collected until then).
    bool nothingOnCancel = false;
};

// Selects the matches; true when nothing was selected. progress (may be null) shows the
// collecting and can cancel it.
bool SelectMatches(const CSearchParams& params, IProgressSink* progress, SelectedMatches& result,
                   const SelectOptions& options = {});

}  // namespace gridmate
