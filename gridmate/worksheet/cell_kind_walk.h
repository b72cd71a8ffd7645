// The cells of a special-cells kind found by reading the cells, for when Excel's own
// Range.SpecialCells cannot answer: on a protected sheet it fails (run-time error 1004) as it does
// when no cell is of the kind, and a search would then find nothing.
#pragma once

#include <cstdint>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/progress_sink.h"

namespace gridmate {

// What SpecialCells(type, value) gives for the range, found by reading its cells: blanks,
// constants or formulas whose value is of the kinds of value (0 for every kind), or the cells
// with a comment. As Excel does, a single cell stands for its sheet's used range and only cells
// inside the used range are looked at. The cells are read in bands of at most blockCells cells
// (Formula and Value2 one call each, HasFormula of a cell only where its formula text could be a
// text's), comments cell by cell. Empty when no cell is of the kind or a call fails.
DispatchRef WalkSpecialCells(const DispatchRef& application, const DispatchRef& range,
                             std::int32_t type, std::int32_t value, std::int32_t blockCells,
                             const ProgressFactory& progress);

}  // namespace gridmate
