// The number formats of a block's cells from the XML text of Range.Value: what Excel's text says
// for certain, nothing where it is not certain, and no text read that breaks the rules.
#include "gridmate/worksheet/block_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;

// ---- against the simulated Excel: every format it writes comes back as the cell's own ----

TEST(BlockFormatsTest, EveryCellGetsTheFormatItsOwnNumberFormatGives) {
    // Block row r takes the codes at (r * 3 + c) modulo the list's size, so neighbouring rows
    // share four codes. Every code lands on several cells with different values, from the empty
    // code to ones with quotes, markup characters, a line break, a tab and a character outside the
    // BMP.
    const char16_t* const formats[] = {
        u"",
        u"General",
        u"0",
        u"0.00",
        u"#,##0.00",
        u"0.00%",
        u"0%",
        u"0.00E+00",
        u"m/d/yyyy",
        u"d-mmm-yy",
        u"[$-F800]dddd, mmmm dd, yyyy",
        u"m/d/yyyy h:mm",
        u"h:mm",
        u"h:mm AM/PM",
        u"[$-F400]h:mm:ss AM/PM",
        u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)",
        u"[$\u20AC-2]\\ #,##0.00",
        u"\"Yes\";\"Yes\";\"No\"",
        u"\"True\";\"True\";\"False\"",
        u"\"On\";\"On\";\"Off\"",
        u"@",
        u"\"x\"@",
        u"h:mm:ss",
        u"[h]:mm",
        u"0.0\"<&>\"'",
        u"0\" \"%\"\n\"\t0",
        u"#,##0;[Red]\\-#,##0;\"zero\"",
        u"[$\U0001F600]0",
    };
    // The XML must carry each of these values, or its check against Value2 fails. They are empty,
    // two numbers, a text full of markup characters and quotes, a logical value, an error, and the
    // empty text, which has to stay apart from an empty cell.
    const Variant values[] = {
        Variant(),     Variant(0.25),    Variant(u"a&b <c>\r\n\"d\""),
        Variant(true), Variant(45000.5), Variant::Error(static_cast<HResult>(0x800A07E7)),
        Variant(u"")};
    xlsim::ExcelSim excel;
    xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    constexpr std::int32_t kColumns = 7;
    const auto kRows = static_cast<std::int32_t>(std::size(formats));
    // The cells fill B2:H29. The value index (r + c) mod 7 and the format index move at different
    // rates, so values and formats pair up in many ways. Cells whose r + c is divisible by 5 also
    // get a formula.
    for (std::int32_t r = 0; r < kRows; ++r) {
        for (std::int32_t c = 0; c < kColumns; ++c) {
            xlsim::Cell& cell = sheet.Touch(r + 2, c + 2);
            cell.value = values[(r + c) % std::size(values)];
            cell.numberFormat = formats[(r * 3 + c) % std::size(formats)];
            if ((r + c) % 5 == 0) {
                cell.formula = u"=Z1";
            }
            sheet.Prune(r + 2, c + 2);
        }
    }
    // Merging C3:D5 puts the block's left edge through that area, while H10:I10 lies wholly inside
    // the block.
    sheet.Merge(u"C3:D5").Merge(u"H10:I10");
    // Every cell of a merged area except its top-left one is removed, so only the top-left cell
    // holds a value and a format.
    for (const xlsim::CellRect& m : sheet.merged) {
        for (std::int32_t r = m.top; r <= m.bottom; ++r) {
            for (std::int32_t c = m.left; c <= m.right; ++c) {
                if (r != m.top || c != m.left) {
                    sheet.cells.erase(xlsim::Sheet::Key(r, c));
                }
            }
        }
    }
    // The block leaves the merged area C3:D5 cut at its left, and one row and column of empty
    // cells around.
    const DispatchRef block = excel.RangeObject(sheet, u"D2:I31");
    const InvokeResult xml = block.Get(xl::range::kValue, {Variant(kValueXmlSpreadsheet)});
    const InvokeResult value2 = block.Get(xl::range::kValue2);
    ASSERT_TRUE(xml.value.IsString() && value2.value.IsArray());
    const std::optional<BlockFormats> read =
        ReadBlockFormats(xml.value.AsString(), value2.value.AsArray());
    ASSERT_TRUE(read);
    int known = 0;
    for (std::int32_t r = 0; r < read->rows; ++r) {
        for (std::int32_t c = 0; c < read->columns; ++c) {
            // Item is 1-based on the block, so block cell (r, c) is sheet row r + 2, column c + 4.
            // The cell's own NumberFormat is what the format that was read must equal.
            const DispatchRef cell =
                block.Get(xl::range::kItem, {Variant(r + 1), Variant(c + 1)}).Object();
            const InvokeResult own = cell.Get(xl::range::kNumberFormat);
            // Hidden cells of a merged area must have no format. D3, block cell (1, 0), is hidden
            // on the sheet, but it begins the part of C3:D5 inside the block. It is expected to
            // carry its own format like any visible cell.
            const bool covered = sheet.IsHiddenMergedCell(r + 2, c + 4) && !(r == 1 && c == 0);
            const std::u16string* format = read->At(r, c);
            if (covered) {
                EXPECT_EQ(format, nullptr) << r << "," << c;
                continue;
            }
            ASSERT_NE(format, nullptr) << r << "," << c;
            EXPECT_EQ(*format, own.value.AsString()) << r << "," << c;
            ++known;
        }
    }
    // Of the block's 180 cells only D4, D5 and I10 are covered, so a read that spans the whole
    // block counts 177. The bound catches a read with too few rows or columns.
    EXPECT_GT(known, 150);
}

// ---- texts written by hand ----

// One cell's Value2 in a case: "" empty, "n" a number, "b" a logical value, "e" an error, else a
// text (after "s:").
Variant Value2Of(std::u16string_view kind) {
    // Any other kind is taken as "s:" followed by a text, and its first two characters are dropped
    // unchecked: "s:a" gives "a", and "s:1.5" gives the text "1.5".
    if (kind.empty()) {
        return {};
    }
    if (kind == u"n") {
        return Variant(1.5);
    }
    if (kind == u"b") {
        return Variant(true);
    }
    if (kind == u"e") {
        return Variant::Error(static_cast<HResult>(0x800A07E7));
    }
    return Variant(std::u16string(kind.substr(2)));
}

// Wraps styles and table markup in a workbook shaped like Excel's text. Its Default style has an
// empty NumberFormat, so unstyled cells read as General. One worksheet follows, and its Table gets
// tableAttributes before the closing bracket.
std::u16string Book(std::u16string_view styles, std::u16string_view table,
                    std::u16string_view tableAttributes = u"") {
    return u"<?xml version=\"1.0\"?>\r\n<Workbook "
           u"xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
           u"xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
           u"xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
           u"<Styles><Style ss:ID=\"Default\" ss:Name=\"Normal\"><NumberFormat/></Style>" +
           std::u16string(styles) + u"</Styles><Worksheet ss:Name=\"S\"><Table" +
           std::u16string(tableAttributes) + u">" + std::u16string(table) +
           u"</Table></Worksheet></Workbook>";
}

// A hand-written text, the 2 x 2 Value2 it must agree with, and the formats expected from it.
struct Case {
    const char* name;
    std::u16string xml;
    std::vector<std::u16string_view> value2;  // 2 x 2, row by row
    // The format of each cell ("?" when not certain); empty when the text is refused.
    std::vector<std::u16string_view> formats;
};

TEST(BlockFormatsTest, HandWrittenTextsGiveWhatIsCertainAndRefuseWhatBreaksTheRules) {
    // Style p names the built-in Percent, which NamedFormatCode gives as 0.00%.
    const std::u16string percent =
        u"<Style ss:ID=\"p\"><NumberFormat ss:Format=\"Percent\"/></Style>";
    // Only the first row is written: a number with style p and a text with no style. The second
    // row is left out, so it takes Default's format.
    const std::u16string cells2x2 =
        u"<Row><Cell ss:StyleID=\"p\"><Data ss:Type=\"Number\">1.5</Data></Cell>"
        u"<Cell><Data ss:Type=\"String\">a</Data></Cell></Row>";
    const std::vector<std::u16string_view> numberAndText = {u"n", u"s:a", u"", u""};
    // For example, the second case decodes &quot;, &#37;, &#x25; and &lt; into 0.0"%%<". In the
    // merged case the area starting at cell 0 spans all four cells, so only cell 0 is certain.
    const Case cases[] = {
        {"named and Default formats; cells left out are General",
         Book(percent, cells2x2),
         numberAndText,
         {u"0.00%", u"General", u"General", u"General"}},
        {"a code, with references",
         Book(u"<Style ss:ID=\"p\"><NumberFormat "
              u"ss:Format=\"0.0&quot;&#37;&#x25;&lt;&quot;\"/></Style>",
              cells2x2),
         numberAndText,
         {u"0.0\"%%<\"", u"General", u"General", u"General"}},
        {"white space in an attribute is a space",
         Book(u"<Style ss:ID=\"p\"><NumberFormat ss:Format=\"0\n\t0\"/></Style>", cells2x2),
         numberAndText,
         {u"0  0", u"General", u"General", u"General"}},
        {"Default with a format of its own",
         u"<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         u"xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Styles><Style "
         u"ss:ID=\"Default\">"
         u"<NumberFormat ss:Format=\"Fixed\"/></Style></Styles><Worksheet><Table><Row><Cell "
         u"ss:Index=\"2\">"
         u"<Data ss:Type=\"Number\">2</Data></Cell></Row></Table></Worksheet></Workbook>",
         {u"", u"n", u"", u""},
         {u"0.00", u"0.00", u"0.00", u"0.00"}},
        {"an unknown name is not certain",
         Book(u"<Style ss:ID=\"p\"><NumberFormat ss:Format=\"Fancy Percent\"/></Style>", cells2x2),
         numberAndText,
         {u"?", u"General", u"General", u"General"}},
        {"a code of date letters is a code",
         Book(u"<Style ss:ID=\"p\"><NumberFormat ss:Format=\"mmm d yyyy\"/></Style>", cells2x2),
         numberAndText,
         {u"mmm d yyyy", u"General", u"General", u"General"}},
        {"a style the text does not define is not certain",
         Book(u"", cells2x2),
         numberAndText,
         {u"?", u"General", u"General", u"General"}},
        {"a style takes its parent's format",
         Book(u"<Style ss:ID=\"q\"><NumberFormat ss:Format=\"0%\"/></Style>"
              u"<Style ss:ID=\"p\" ss:Parent=\"q\"><Font/></Style>",
              cells2x2),
         numberAndText,
         {u"0%", u"General", u"General", u"General"}},
        {"a circle of parents is not certain",
         Book(u"<Style ss:ID=\"q\" ss:Parent=\"p\"/><Style ss:ID=\"p\" ss:Parent=\"q\"/>",
              cells2x2),
         numberAndText,
         {u"?", u"General", u"General", u"General"}},
        {"a row's style leaves its cells without a style of their own uncertain",
         Book(percent,
              u"<Row ss:StyleID=\"p\"><Cell ss:StyleID=\"p\"><Data ss:Type=\"Number\">1</Data>"
              u"</Cell><Cell><Data ss:Type=\"String\">a</Data></Cell></Row>"),
         numberAndText,
         {u"0.00%", u"?", u"?", u"?"}},
        {"a column's style too",
         Book(percent, u"<Column ss:Index=\"2\" ss:StyleID=\"p\"/>" + cells2x2),
         numberAndText,
         {u"0.00%", u"?", u"?", u"?"}},
        {"a merged area's other cells are not certain",
         Book(percent,
              u"<Row><Cell ss:MergeAcross=\"1\" ss:MergeDown=\"1\" ss:StyleID=\"p\">"
              u"<Data ss:Type=\"Number\">1</Data></Cell></Row>"),
         {u"n", u"", u"", u""},
         {u"0.00%", u"?", u"?", u"?"}},
        {"rows and cells placed by index; rich text and a comment",
         Book(percent,
              u"<Row ss:Index=\"2\"><Cell ss:Index=\"2\" ss:StyleID=\"p\"><ss:Data "
              u"ss:Type=\"String\" "
              u"xmlns=\"http://www.w3.org/TR/REC-html40\"><B>a</B>b</ss:Data><Comment><ss:Data>"
              u"zz</ss:Data></Comment></Cell></Row>"),
         {u"", u"", u"", u"s:ab"},
         {u"General", u"General", u"General", u"0.00%"}},
        {"a repeated empty row",
         Book(percent, u"<Row ss:Span=\"1\"/>"),
         {u"", u"", u"", u""},
         {u"General", u"General", u"General", u"General"}},
        // Refused.
        {"a value the text leaves out", Book(percent, cells2x2), {u"n", u"s:a", u"n", u""}, {}},
        {"a text other than Value2's", Book(percent, cells2x2), {u"n", u"s:b", u"", u""}, {}},
        {"a number where Value2 has a text",
         Book(percent, cells2x2),
         {u"s:1.5", u"s:a", u"", u""},
         {}},
        {"a value where Value2 has none", Book(percent, cells2x2), {u"", u"s:a", u"", u""}, {}},
        {"an unknown data type",
         Book(percent, u"<Row><Cell><Data ss:Type=\"Money\">1</Data></Cell></Row>"),
         {u"n", u"", u"", u""},
         {}},
        {"a cell under a merged area",
         Book(percent, u"<Row><Cell ss:MergeDown=\"1\"/></Row><Row><Cell/></Row>"),
         {u"", u"", u"", u""},
         {}},
        {"a cell index going back",
         Book(percent, u"<Row><Cell ss:Index=\"2\"/><Cell ss:Index=\"1\"/></Row>"),
         {u"", u"", u"", u""},
         {}},
        {"a cell beyond the block",
         Book(percent, u"<Row><Cell ss:Index=\"3\"/></Row>"),
         {u"", u"", u"", u""},
         {}},
        {"a row beyond the block",
         Book(percent, u"<Row ss:Index=\"3\"/>"),
         {u"", u"", u"", u""},
         {}},
        {"a merge beyond the block",
         Book(percent, u"<Row><Cell ss:MergeAcross=\"2\"/></Row>"),
         {u"", u"", u"", u""},
         {}},
        {"another size of table",
         Book(percent, u"", u" ss:ExpandedRowCount=\"3\""),
         {u"", u"", u"", u""},
         {}},
        {"a negative index", Book(percent, u"<Row ss:Index=\"-1\"/>"), {u"", u"", u"", u""}, {}},
        {"a second worksheet",
         Book(percent, u"</Table></Worksheet><Worksheet><Table>"),
         {u"", u"", u"", u""},
         {}},
        {"a document type",
         u"<!DOCTYPE Workbook [<!ENTITY e \"0%\">]>" + Book(percent, u""),
         {u"", u"", u"", u""},
         {}},
        {"an entity of its own",
         Book(u"<Style ss:ID=\"p\"><NumberFormat ss:Format=\"&e;\"/></Style>", u""),
         {u"", u"", u"", u""},
         {}},
        {"a reference to no character",
         Book(u"<Style ss:ID=\"p\"><NumberFormat ss:Format=\"&#0;\"/></Style>", u""),
         {u"", u"", u"", u""},
         {}},
        {"a tag left open", Book(percent, u"<Row>"), {u"", u"", u"", u""}, {}},
        {"tags crossed", Book(percent, u"<Row><Cell></Row></Cell>"), {u"", u"", u"", u""}, {}},
        {"an attribute twice",
         Book(percent, u"<Row ss:Index=\"1\" ss:Index=\"1\"/>"),
         {u"", u"", u"", u""},
         {}},
        {"another namespace",
         u"<Workbook xmlns=\"urn:other\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
         u"<Worksheet><Table/></Worksheet></Workbook>",
         {u"", u"", u"", u""},
         {}},
        {"no table",
         u"<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>",
         {u"", u"", u"", u""},
         {}},
        {"text after the end", Book(percent, u"") + u"x", {u"", u"", u"", u""}, {}},
        {"a control character", Book(percent, u"<Row>\x01</Row>"), {u"", u"", u"", u""}, {}},
        {"a style twice", Book(percent + percent, u""), {u"", u"", u"", u""}, {}},
    };
    // Each case builds its 2 x 2 Value2 from its kinds, row by row. An empty formats list means
    // the text must be refused. Otherwise cell i sits at (i / 2, i % 2), and a null format
    // compares as "?".
    for (const Case& c : cases) {
        VariantArray value2;
        value2.rows = 2;
        value2.columns = 2;
        for (const std::u16string_view v : c.value2) {
            value2.items.push_back(Value2Of(v));
        }
        const std::optional<BlockFormats> read = ReadBlockFormats(c.xml, value2);
        if (c.formats.empty()) {
            EXPECT_FALSE(read) << c.name;
            continue;
        }
        ASSERT_TRUE(read) << c.name;
        for (std::int32_t i = 0; i < 4; ++i) {
            const std::u16string* f = read->At(i / 2, i % 2);
            EXPECT_EQ(f ? *f : u"?", c.formats[static_cast<std::size_t>(i)])
                << c.name << " cell " << i;
        }
    }
}

TEST(BlockFormatsTest, DeepNestingIsRefused) {
    std::u16string table;
    // A hundred nested elements of the x namespace inside the Table must be refused for their
    // depth.
    for (int i = 0; i < 100; ++i) {
        table += u"<x:a>";
    }
    for (int i = 0; i < 100; ++i) {
        table += u"</x:a>";
    }
    VariantArray value2;
    value2.rows = 1;
    value2.columns = 1;
    // One empty cell, which a Table with no rows agrees with.
    value2.items.resize(1);
    EXPECT_FALSE(ReadBlockFormats(Book(u"", table), value2));
    // The first 50 and last 60 characters are ten "<x:a>" of 5 characters and ten "</x:a>" of 6,
    // so ten levels of nesting are read. The depth bound lies between ten and a hundred.
    EXPECT_TRUE(
        ReadBlockFormats(Book(u"", table.substr(0, 50) + table.substr(table.size() - 60)), value2));
}

}  // namespace
}  // namespace gridmate
