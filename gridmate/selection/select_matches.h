// Selecting every match of a search in Excel, for the Selection Helper: the matches (or their
// entire rows or columns) are united per worksheet and selected there.
#pragma once

#include <cstdint>

#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/search/range_data.h"
#include "gridmate/search/search_params.h"

namespace gridmate {

struct SelectedMatches {
    RangeDataPtr first;      // the first range selected, with its worksheet
    std::int64_t count = 0;  // what the Selection Helper reports
};

// Selects the matches; true when nothing was selected. progress (may be null) shows the
// collecting and can cancel it: what was collected until then is still selected.
bool SelectMatches(const CSearchParams& params, IProgressSink* progress, SelectedMatches& result);

}  // namespace gridmate
