// Range.Value with the data type xlRangeValueXMLSpreadsheet: the XML text of the range's cells,
// their styles and number formats, in one call.
#include <gtest/gtest.h>

#include <string>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/excel_sim.h"

namespace xlsim {
namespace {

namespace xl = gridmate::excel;
using gridmate::DispatchRef;
using gridmate::Variant;

// The data type 11 passed to Value asks for the XML text; the last test shows that 10 or none
// gives the plain value and that 12 or a string fails.
constexpr std::int32_t kXmlSpreadsheet = 11;

// Gives the text from the first `from` up to and including the first `to` at or after it, or an
// empty string when either is missing. For example, "x<Cell a></Cell>y" with "<Cell" and "</Cell>"
// gives "<Cell a></Cell>".
std::u16string Between(const std::u16string& text, std::u16string_view from,
                       std::u16string_view to) {
    const std::size_t a = text.find(from);
    const std::size_t b = text.find(to, a == std::u16string::npos ? 0 : a);
    if (a == std::u16string::npos || b == std::u16string::npos) {
        return {};
    }
    // Adding to.size() keeps the closing marker in the result.
    return text.substr(a, b + to.size() - a);
}

// Each format is set on B2, the only stored cell, which holds 1.5. The first style made must then
// carry the format's name or its code escaped as an attribute, and an empty or General format must
// make no style at all.
TEST(RangeXmlTest, BuiltInFormatsAreWrittenByNameAndOthersAsTheirEscapedCode) {
    struct Case {
        const char16_t* format;
        const char16_t* written;  // the ss:Format attribute; null for the Default style
    };
    // The last cases check attribute escaping: a quote becomes &quot;, a newline becomes &#10;,
    // and <, & and > become their entities.
    const Case cases[] = {
        {u"", nullptr},
        {u"General", nullptr},
        {u"0", u"General Number"},
        {u"0.00", u"Fixed"},
        {u"#,##0.00", u"Standard"},
        {u"0.00%", u"Percent"},
        {u"0.00E+00", u"Scientific"},
        {u"m/d/yyyy", u"Short Date"},
        {u"d-mmm-yy", u"Medium Date"},
        {u"[$-F800]dddd, mmmm dd, yyyy", u"Long Date"},
        {u"m/d/yyyy h:mm", u"General Date"},
        {u"h:mm", u"Short Time"},
        {u"h:mm AM/PM", u"Medium Time"},
        {u"[$-F400]h:mm:ss AM/PM", u"Long Time"},
        {u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", u"Currency"},
        {u"[$\u20AC-2]\\ #,##0.00", u"Euro Currency"},
        {u"\"Yes\";\"Yes\";\"No\"", u"Yes/No"},
        {u"\"True\";\"True\";\"False\"", u"True/False"},
        {u"\"On\";\"On\";\"Off\"", u"On/Off"},
        {u"0%", u"0%"},
        {u"h:mm:ss", u"h:mm:ss"},
        {u"@", u"@"},
        {u"0.0\"<&>\"", u"0.0&quot;&lt;&amp;&gt;&quot;"},
        {u"#,##0;[Red]\\-#,##0", u"#,##0;[Red]\\-#,##0"},
        {u"0\"\n\"0", u"0&quot;&#10;&quot;0"},
    };
    for (const Case& c : cases) {
        // A fresh simulator per case means only one style is ever made, numbered 62 + 1 - 1 = s62.
        ExcelSim excel;
        Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
        sheet.SetValue(u"B2", Variant(1.5)).SetNumberFormat(u"B2", c.format);
        const DispatchRef range = excel.RangeObject(sheet, u"B2:C3");
        // After ResetCalls, a count of 1 shows that the whole XML comes back from the single Value
        // call.
        excel.ResetCalls();
        const gridmate::InvokeResult r = range.Get(xl::range::kValue, {Variant(kXmlSpreadsheet)});
        EXPECT_EQ(excel.TotalCalls(), 1);
        ASSERT_TRUE(r.ok() && r.value.IsString());
        const std::u16string& xml = r.value.AsString();
        // B2 is the range's first stored cell, so the first <Cell ...</Cell> found is its cell.
        const std::u16string cell = Between(xml, u"<Cell", u"</Cell>");
        if (c.written == nullptr) {
            EXPECT_EQ(xml.find(u"ss:ID=\"s62\""), std::u16string::npos);
            // No ss:Index and no style: B2 is column 1 of the range, and an empty or General
            // format keeps the Default style.
            EXPECT_EQ(cell, u"<Cell><Data ss:Type=\"Number\">1.5</Data></Cell>");
        } else {
            EXPECT_NE(xml.find(u"<Style ss:ID=\"s62\">\r\n   <NumberFormat ss:Format=\"" +
                               std::u16string(c.written) + u"\"/>"),
                      std::u16string::npos)
                << gridmate::U16ToAscii(c.format);
            EXPECT_NE(cell.find(u" ss:StyleID=\"s62\""), std::u16string::npos);
        }
    }
}

// Range B2:F7 is 5 columns by 6 rows. C3:E4 starts at C3 with MergeAcross 2 and MergeDown 1. A6:C7
// is cut to B6:C7, so B6 gets MergeAcross 1 and MergeDown 1, C6 and row 7 are left out, and D6
// follows B6 without ss:Index. Styles are numbered in cell order: "@" (B2) s62, the date (B6) s63,
// 0.00% (D6) s64. Row 6 is range row 5 after row 3, so it takes ss:Index="5". D6 holds only a
// format and is still written as an empty styled cell.
TEST(RangeXmlTest, TheTableCountsFromTheRangeSkipsEmptyPlacesAndCutsMergedAreas) {
    ExcelSim excel;
    Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    sheet.Merge(u"C3:E4").Merge(u"A6:C7");
    sheet.SetValue(u"B2", Variant(u"a<b")).SetNumberFormat(u"B2", u"@");
    sheet.SetValue(u"C3", Variant(true));
    sheet.SetValue(u"F4", ErrorValue(CellError::Div0));
    sheet.SetFormula(u"F6", u"=B2&\"x\"", Variant(u"a<bx"));
    sheet.SetValue(u"B6", Variant(45000.5)).SetNumberFormat(u"B6", u"m/d/yyyy h:mm");
    sheet.SetNumberFormat(u"D6", u"0.00%");
    sheet.SetComment(u"E6", u"note & more");
    const DispatchRef range = excel.RangeObject(sheet, u"B2:F7");
    const gridmate::InvokeResult r = range.Get(xl::range::kValue, {Variant(kXmlSpreadsheet)});
    ASSERT_TRUE(r.ok() && r.value.IsString());
    // B6 is covered by A6:C7, whose part in the range starts there.
    EXPECT_EQ(
        gridmate::U16ToAscii(Between(r.value.AsString(), u"  <Table", u"</Table>")),
        "  <Table ss:ExpandedColumnCount=\"5\" ss:ExpandedRowCount=\"6\" x:FullColumns=\"1\"\r\n"
        "   x:FullRows=\"1\" ss:DefaultRowHeight=\"15\">\r\n"
        "   <Row>\r\n"
        "    <Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">a&lt;b</Data></Cell>\r\n"
        "   </Row>\r\n"
        "   <Row>\r\n"
        "    <Cell ss:Index=\"2\" ss:MergeAcross=\"2\" ss:MergeDown=\"1\"><Data "
        "ss:Type=\"Boolean\">1</Data></Cell>\r\n"
        "   </Row>\r\n"
        "   <Row>\r\n"
        "    <Cell ss:Index=\"5\"><Data ss:Type=\"Error\">#DIV/0!</Data></Cell>\r\n"
        "   </Row>\r\n"
        "   <Row ss:Index=\"5\">\r\n"
        "    <Cell ss:MergeAcross=\"1\" ss:MergeDown=\"1\" ss:StyleID=\"s63\"><Data "
        "ss:Type=\"DateTime\">2023-03-15T12:00:00.000</Data></Cell>\r\n"
        "    <Cell ss:StyleID=\"s64\"/>\r\n"
        "    <Cell><Comment ss:Author=\"\"><ss:Data "
        "xmlns=\"http://www.w3.org/TR/REC-html40\">note &amp; more</ss:Data></Comment></Cell>\r\n"
        "    <Cell ss:Formula=\"=B2&amp;&quot;x&quot;\"><Data "
        "ss:Type=\"String\">a&lt;bx</Data></Cell>\r\n"
        "   </Row>\r\n"
        "  </Table>");
}

// Value of 2.0 is written as a Number with %.15G, giving "2".
TEST(RangeXmlTest, TheDataTypeChoosesWhatValueGives) {
    ExcelSim excel;
    Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    sheet.SetValue(u"A1", Variant(2.0));
    const DispatchRef range = excel.RangeObject(sheet, u"A1");
    EXPECT_EQ(range.Get(xl::range::kValue, {Variant::Missing()}).value, Variant(2.0));
    EXPECT_EQ(range.Get(xl::range::kValue, {Variant(10)}).value, Variant(2.0));
    const gridmate::InvokeResult xml = range.Get(xl::range::kValue, {Variant(kXmlSpreadsheet)});
    ASSERT_TRUE(xml.value.IsString());
    EXPECT_NE(xml.value.AsString().find(u"<Data ss:Type=\"Number\">2</Data>"),
              std::u16string::npos);
    EXPECT_FALSE(range.Get(xl::range::kValue, {Variant(12)}).ok());
    EXPECT_FALSE(range.Get(xl::range::kValue, {Variant(u"x")}).ok());
}

}  // namespace
}  // namespace xlsim
