// The test a single cell must pass to match a criterion, and the readings of numbers in cell
// texts that the numeric criteria use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gridmate/core/automation/dispatch_ref.h"
#include "gridmate/search/search_params.h"
#include "gridmate/worksheet/cell_view.h"

namespace gridmate {

// The text of a cell that Look in names: displayed text, value, formula or comment. False when
// Excel could not give it (text is then empty).
bool ReadCellText(const DispatchRef& cell, LookIn lookIn, std::u16string& text);
bool ReadCellText(ICellView& cell, LookIn lookIn, std::u16string& text);

// True when the cell matches the search's criterion. Whole-candidate and row or column criteria
// are decided by their candidates, so they never accept a single cell here. A cell that cannot be
// read is not accepted.
bool CellAccepted(CSearchParams& params, const DispatchRef& cell);
// The same test on a cell view (read fact by fact, or from a block of cells).
bool CellAccepted(CSearchParams& params, ICellView& cell);

// A number in a text as users write it: only digits, signs, the decimal point and the exponent
// letters (e, E, and d, D standing for e) are kept, so 1,234.50 reads 1234.5 and 12% reads 12;
// then the longest valid leading number; 0 without one.
double NumberReading(std::u16string_view text);

// An integer in a text: only digits and signs are kept (3.00 reads 300), then the leading
// integer, held to the 32-bit range; 0 without digits.
std::int32_t IntegerReading(std::u16string_view text);

}  // namespace gridmate
