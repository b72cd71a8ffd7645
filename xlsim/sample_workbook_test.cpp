/*
 * Checks ReadCsv, SheetNameOfFile and FillSampleWorkbook against a simulated Excel. Each test
 * makes its own ExcelSim, adds a workbook and sheet, feeds the input, then reads cells back
 * through ValueAt, FormulaAt, CellAt and FormatValue. The CSV tests cover how fields are typed,
 * quoting, UTF-8, blank lines and the error for an unclosed quote. The sample test checks the
 * sheet count, the active sheet and one case of each kind of content.
 */
#include "xlsim/sample_workbook.h"

#include <gtest/gtest.h>

#include "xlsim/number_format.h"

namespace xlsim {
namespace {

using gridmate::Variant;

// Each call adds a new workbook, so a test that needs a second sheet adds its own workbook instead
// of calling this again.
Sheet& NewSheet(ExcelSim& excel) {
    return excel.AddWorkbook(u"Data.csv").AddSheet(u"Data");
}

TEST(ReadCsv, ReadsFieldsAsTypedTexts) {
    ExcelSim excel;
    Sheet& sheet = NewSheet(excel);
    // The first line starts with a byte-order mark and ends in CRLF, the others in LF. Row 3 has
    // an empty field in the middle and one at the end, and row 4 has a line break inside quotes,
    // so the input makes four rows.
    EXPECT_EQ(ReadCsv(sheet,
                      "\xEF\xBB\xBFname,amount,share,ok\r\n"
                      "\"Smith, J.\",1250.5,12%,TRUE\n"
                      "\"say \"\"hi\"\"\",,-3,\n"
                      "\"two\nlines\",x\n"),
              u"");
    EXPECT_EQ(sheet.ValueAt(u"A1"), Variant(u"name"));
    EXPECT_EQ(sheet.ValueAt(u"A2"), Variant(u"Smith, J."));
    EXPECT_EQ(sheet.ValueAt(u"B2"), Variant(1250.5));
    // 12% is stored as 0.12 with a percentage format, and that format turns it back into 12%.
    // CellAt takes row then column, so (2, 3) is C2.
    EXPECT_EQ(sheet.ValueAt(u"C2"), Variant(0.12));
    EXPECT_EQ(FormatValue(sheet.ValueAt(u"C2"), sheet.CellAt(2, 3)->numberFormat), u"12%");
    EXPECT_EQ(sheet.ValueAt(u"D2"), Variant(true));
    EXPECT_EQ(sheet.ValueAt(u"A3"), Variant(u"say \"hi\""));
    EXPECT_TRUE(sheet.ValueAt(u"B3").IsEmpty());
    EXPECT_EQ(sheet.ValueAt(u"C3"), Variant(-3.0));
    EXPECT_TRUE(sheet.ValueAt(u"D3").IsEmpty());
    EXPECT_EQ(sheet.ValueAt(u"A4"), Variant(u"two\nlines"));
    EXPECT_EQ(sheet.ValueAt(u"B4"), Variant(u"x"));
    // Rows 1 to 3 reach column D and row 4 has two fields, so the used range is four by four even
    // though D3 is empty.
    EXPECT_EQ(sheet.UsedRange(), (CellRect{1, 1, 4, 4}));
}

TEST(ReadCsv, ReadsUtf8AndBlankLines) {
    ExcelSim excel;
    Sheet& sheet = NewSheet(excel);
    // The empty line in the middle gives an empty row 2; it is not skipped, so "last" lands in A3.
    EXPECT_EQ(ReadCsv(sheet, "Z\xC3\xBCrich\n\nlast"), u"");
    EXPECT_EQ(sheet.ValueAt(u"A1"), Variant(u"Zürich"));
    EXPECT_TRUE(sheet.ValueAt(u"A2").IsEmpty());
    EXPECT_EQ(sheet.ValueAt(u"A3"), Variant(u"last"));
    // A broken sequence becomes U+FFFD and the rest is still read.
    Sheet& other = excel.AddWorkbook(u"Bad.csv").AddSheet(u"Bad");
    // The lone lead byte before the comma does not end the field: the comma still splits A1 from
    // B1.
    EXPECT_EQ(ReadCsv(other, "a\xC3,b"), u"");
    EXPECT_EQ(other.ValueAt(u"A1"), Variant(u"a\uFFFD"));
    EXPECT_EQ(other.ValueAt(u"B1"), Variant(u"b"));
}

TEST(ReadCsv, AnUnclosedQuoteIsReportedAndKeepsWhatWasRead) {
    ExcelSim excel;
    Sheet& sheet = NewSheet(excel);
    // The message names the line where the open quote starts. Row 1 was already written and is
    // kept.
    EXPECT_EQ(ReadCsv(sheet, "a,b\n\"open,c"), u"line 2: a quoted field is not closed");
    EXPECT_EQ(sheet.ValueAt(u"B1"), Variant(u"b"));
}

TEST(SheetNameOfFile, DropsFolderAndExtensionAndRefusedCharacters) {
    // An extension with no stem in front of it is kept whole, an empty path gives Sheet1, and the
    // long name is cut to its first 31 characters.
    const struct {
        const char16_t* path;
        const char16_t* name;
    } cases[] = {
        {u"C:\\data\\sales.csv", u"sales"},
        {u"/home/u/q1 [draft].csv", u"q1 _draft_"},
        {u"a*b?c.csv", u"a_b_c"},
        {u".csv", u".csv"},
        {u"", u"Sheet1"},
        {u"a-very-long-file-name-that-goes-on-and-on.csv", u"a-very-long-file-name-that-goes"},
    };
    for (const auto& c : cases) {
        // The path is streamed into the failure message so a failing case can be told apart from
        // the others.
        EXPECT_EQ(SheetNameOfFile(c.path), c.name) << gridmate::U16ToAscii(c.path);
    }
}

TEST(SampleWorkbook, HoldsEveryKindOfContentTheAddinReads) {
    ExcelSim excel;
    Workbook& book = excel.AddWorkbook(u"Sample.xlsx");
    FillSampleWorkbook(book);
    // An ASSERT, so a wrong sheet count ends the test before the FindSheet results below are
    // dereferenced.
    ASSERT_EQ(book.sheets.size(), 4u);
    EXPECT_EQ(book.activeSheet->name, u"Summary");
    Sheet& summary = *book.FindSheet(u"Summary");
    EXPECT_EQ(summary.FormulaAt(u"F3"), u"=SUM(B3:E3)");
    // F3 sums B3:E3. The expected value is written as the sum of the four inputs, 5668.5, and it
    // shows as 5,668.50 through the cell's format.
    EXPECT_EQ(summary.ValueAt(u"F3"), Variant(1250 + 1420.5 + 1310 + 1688.0));
    EXPECT_EQ(FormatValue(summary.ValueAt(u"F3"), summary.CellAt(3, 6)->numberFormat), u"5,668.50");
    // (1, 3) is row 1, column 3, which is C1. CellAt(2, 5) below is E2.
    EXPECT_TRUE(summary.MergedAreaAt(1, 3).has_value());
    EXPECT_FALSE(summary.hyperlinks.empty());
    EXPECT_TRUE(summary.CellAt(2, 5)->comment.has_value());
    Sheet& dates = *book.FindSheet(u"Dates");
    EXPECT_EQ(FormatValue(dates.ValueAt(u"A2"), dates.CellAt(2, 1)->numberFormat), u"2026-01-01");
    Sheet& longSheet = *book.FindSheet(u"Long");
    // The last used row of Long equals kSampleLongRows, so the sheet is filled down to that row.
    EXPECT_EQ(longSheet.UsedRange().bottom, kSampleLongRows);
}

}  // namespace
}  // namespace xlsim
