// The built-in number formats (English, United States) that Excel names instead of giving their
// code in the XML text of a range's Value (xlRangeValueXMLSpreadsheet): the name, and the code it
// stands for.
#pragma once

#include <string_view>

namespace gridmate::excel {

struct NamedNumberFormat {
    std::u16string_view name;
    std::u16string_view code;
};

inline constexpr NamedNumberFormat kNamedNumberFormats[] = {
    {u"General", u"General"},
    {u"General Number", u"0"},
    {u"General Date", u"m/d/yyyy h:mm"},
    {u"Long Date", u"[$-F800]dddd, mmmm dd, yyyy"},
    {u"Medium Date", u"d-mmm-yy"},
    {u"Short Date", u"m/d/yyyy"},
    {u"Long Time", u"[$-F400]h:mm:ss AM/PM"},
    {u"Medium Time", u"h:mm AM/PM"},
    {u"Short Time", u"h:mm"},
    {u"Currency", u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {u"Euro Currency", u"[$\u20AC-2]\\ #,##0.00"},
    {u"Fixed", u"0.00"},
    {u"Standard", u"#,##0.00"},
    {u"Percent", u"0.00%"},
    {u"Scientific", u"0.00E+00"},
    {u"Yes/No", u"\"Yes\";\"Yes\";\"No\""},
    {u"True/False", u"\"True\";\"True\";\"False\""},
    {u"On/Off", u"\"On\";\"On\";\"Off\""},
};

}  // namespace gridmate::excel
