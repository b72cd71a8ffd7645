// Uniting many ranges through Application.Union, whose argument list holds at most 30 ranges.
#pragma once

#include <span>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/progress_sink.h"

namespace gridmate {

// One range covering every range of the list: the range itself for one, a single Union call for
// up to 30, and batches of 30 for more (the running union is the first member of each next
// batch). For more than 30 ranges a progress sink is made (started only above 1000 ranges);
// Cancel stops adding ranges and unites what the batch holds. Empty when the list is empty or a
// Union call fails.
DispatchRef UniteRangeList(const DispatchRef& application, std::span<const DispatchRef> ranges,
                           const ProgressFactory& progress);

// Excel keeps the areas of a union as given, so a cell may lie in several areas of one range.
// When areas of the range overlap, pieces gets ranges that share no cell and cover the range:
// each area less the cells of the areas before it, in the order of the areas. False (pieces
// untouched) when the range has one area, no areas overlap, or a call fails. Costs four calls
// per area of a range of several areas, and two per piece made.
bool DisjointAreas(const DispatchRef& range, std::vector<DispatchRef>& pieces);

}  // namespace gridmate
