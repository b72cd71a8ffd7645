// The displayed text of a cell value under a number format (Range.Text), and the reading of a
// typed text (Range.Value put with a string). Covers General, fixed decimals, thousands
// separators, percentages, and date and time formats; enough of Excel for the add-in's tests.
#pragma once

#include <string>
#include <string_view>

#include "gridmate/core/automation/variant.h"

namespace xlsim {

// True when the format shows a date or a time (it holds y, d, h or s, or m next to them,
// outside quotes), so that Range.Value returns a date.
bool IsDateFormat(std::u16string_view format);

// The text Excel displays for a stored value (Empty, Bool, Double, String or an error).
std::u16string FormatValue(const gridmate::Variant& value, std::u16string_view format);

// What Excel stores when a user types the text: a number (and the format it implies), TRUE or
// FALSE, or the text itself (a leading apostrophe forces text).
struct TypedValue {
    gridmate::Variant value;
    std::u16string impliedFormat;  // empty when the cell keeps its format
};
TypedValue ReadTypedText(std::u16string_view text);

// The name of an error value ("#DIV/0!") from its VT_ERROR code; empty when unknown.
std::u16string ErrorText(gridmate::HResult scode);

}  // namespace xlsim
