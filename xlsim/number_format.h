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

// What Excel stores when a user types the text into a cell of General format (English, United
// States): a formula ("=...", and a sign before anything that is not a number: "-x" is "=-x"), a
// number with the format it implies (currency, percent, thousands, exponent, "(5)" for -5, a
// whole number with a fraction), a date or a time (a date without a year is in currentYear), TRUE
// or FALSE, an error value ("#N/A"), or the text itself. A leading apostrophe keeps the rest a
// text. Spaces around a number or a date are dropped.
struct TypedValue {
    gridmate::Variant value;
    std::u16string formula;        // set when the text makes a formula
    std::u16string impliedFormat;  // empty when the cell keeps its format
};
TypedValue ReadTypedText(std::u16string_view text, int currentYear);
// The year of today's date (UTC).
int CurrentYear();

// The name Excel writes for a built-in format code in the XML of Range.Value with the data type
// xlRangeValueXMLSpreadsheet ("Percent" for "0.00%"); empty for a code written as it is.
std::u16string_view XmlFormatName(std::u16string_view code);

// The name of an error value ("#DIV/0!") from its VT_ERROR code; empty when unknown.
std::u16string ErrorText(gridmate::HResult scode);

}  // namespace xlsim
