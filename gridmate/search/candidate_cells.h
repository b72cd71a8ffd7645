// Candidate cells: for each criterion, the parts of a range that Excel can pick out by itself
// (special cells, hyperlinks, the used range, matching rows or columns), so that the search only
// visits cells that can match.
#pragma once

#include <vector>

#include "gridmate/search/range_data.h"
#include "gridmate/search/search_params.h"

namespace gridmate {

// Appends the candidate entries that replace one domain entry, each on the entry's worksheet.
// A kind Excel finds no cells for (or fails on) adds nothing.
void CandidateEntries(const CSearchParams& params, const CRangeData& entry,
                      std::vector<RangeDataPtr>& candidates);

}  // namespace gridmate
