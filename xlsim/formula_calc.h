// What xlsim calculates of a formula a user types: numbers, texts in double quotes, TRUE and
// FALSE, cell references and ranges of the same sheet ($ allowed), + - * / ^ & and %, unary minus,
// comparisons, parentheses, and the functions SUM, AVERAGE, MIN, MAX, COUNT, LEN, ABS and ROUND.
// Anything else (other functions, other sheets, names, arrays) is not calculated: the cell keeps
// the value it has, as xlsim keeps the values fixtures give their formulas.
#pragma once

#include <optional>
#include <string_view>

#include "xlsim/workbook_model.h"

namespace xlsim {

// The value of the formula ("=..."), reading the stored values of the cells it refers to; none
// when the formula holds something this calculator does not know. Errors of Excel (#DIV/0!,
// #VALUE!) are values.
std::optional<Variant> CalculateFormula(const Sheet& sheet, std::u16string_view formula);

// Gives every formula of the sheet that can be calculated its value again (twice, so that a
// formula below the cells it reads sees their new values); the others keep theirs.
void RecalculateSheet(Sheet& sheet);

}  // namespace xlsim
