/*
 * Checks the two number readings against tables of texts and expected values, then builds a
 * fixture sheet of assorted cells and collects, for each criterion, the addresses a search finds
 * there. A second sheet serves the row and column criteria. The last test drives a CRangeFinder
 * one step at a time instead of collecting. Expected strings list the matches in the order the
 * search reports them.
 */
#include "gridmate/search/cell_criteria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/finder_fixture.h"

namespace gridmate {
namespace {

// Traces: "2d-1" keeps 2d-1, and d reads as e, so 0.2. In "+-5" a second sign cannot follow the
// first, so there is no leading number and the result is 0. "1e" drops the bare exponent letter
// and leaves 1. "1.2.3" stops at the second point. "3 - 4" becomes "3-4" and reads 3. "1e-400"
// underflows to 0.
TEST(NumberReadingTest, KeepsOnlyNumberCharacters) {
    struct Case {
        const char16_t* text;
        double number;
    };
    const Case cases[] = {
        {u"1,234.50", 1234.5}, {u"12%", 12},    {u"$-7.25", -7.25}, {u"+3", 3},
        {u"1.5E3", 1500},      {u"2D2", 200},   {u"2d-1", 0.2},     {u"1e", 1},
        {u"abc", 0},           {u"", 0},        {u"-", 0},          {u"+-5", 0},
        {u".5", 0.5},          {u"1.2.3", 1.2}, {u"3 - 4", 3},      {u"1e-400", 0},
        {u"Week 12 ends", 0},  // the e of "Week" comes first: "ee12ee" has no number
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(NumberReading(c.text), c.number) << U16ToAscii(c.text);
    }
    // Too large for a double, the reading becomes infinity rather than being held to a bound as
    // IntegerReading's result is.
    EXPECT_TRUE(std::isinf(NumberReading(u"1e400")));
}

// "--5" has no integer before the second sign, so it reads 0. Eleven digits go past the 32-bit
// range and are held to its maximum or minimum.
TEST(IntegerReadingTest, KeepsOnlyDigitsAndSigns) {
    struct Case {
        const char16_t* text;
        std::int32_t number;
    };
    const Case cases[] = {
        {u"42", 42},
        {u"3.00", 300},  // the decimal point is dropped, not honoured
        {u"-3", -3},
        {u"1,234", 1234},
        {u"abc", 0},
        {u"", 0},
        {u"--5", 0},
        {u"x7y", 7},
        {u"99999999999", std::numeric_limits<std::int32_t>::max()},
        {u"-99999999999", std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntegerReading(c.text), c.number) << U16ToAscii(c.text);
    }
}

// Each criterion collected over one sheet of assorted cells.
class CriteriaTest : public FinderFixture {
  public:
    // Row 1 holds texts. Row 2 holds numbers whose displayed text differs from the value (A2 shows
    // 1,234, D2 shows 12%). Row 3 holds logicals, the text TRUE and an error formula. Row 4 holds
    // formulas referring to another file, another sheet and this sheet, plus a cell with only a
    // comment. Row 5 holds a merge and four kinds of hyperlink. The used range comes to A1:F5.
    CriteriaTest() {
        sheet1.SetValue(u"A1", Variant(u"apple"))
            .SetValue(u"B1", Variant(u"Banana"))
            .SetValue(u"C1", Variant(u"cherry pie"))
            .SetValue(u"D1", Variant(u"a"));
        sheet1.SetValue(u"A2", Variant(1234.0))
            .SetNumberFormat(u"A2", u"#,##0")
            .SetValue(u"B2", Variant(-3.0))
            .SetValue(u"C2", Variant(0.0))
            .SetValue(u"D2", Variant(0.12))
            .SetNumberFormat(u"D2", u"0%");
        sheet1.SetValue(u"A3", Variant(true))
            .SetFormula(u"B3", u"=1>2", Variant(false))
            .SetValue(u"C3", Variant(u"TRUE"))
            .SetFormula(u"D3", u"=1/0", xlsim::ErrorValue(xlsim::CellError::Div0));
        sheet1.SetFormula(u"A4", u"='C:\\data\\[b.xlsx]S'!A1", Variant(5.0))
            .SetFormula(u"B4", u"=Sheet2!A1", Variant(6.0))
            .SetFormula(u"C4", u"=A2+1", Variant(1235.0))
            .SetComment(u"D4", u"remember");
        // The value sits in A5, so B5, inside the merge, is expected among the empty cells and
        // left out of the constants.
        sheet1.SetValue(u"A5", Variant(u"merged")).Merge(u"A5:B5");
        // An empty address with a sub-address is expected as a link to a sheet, http and mailto
        // addresses as web links, and a path as a link to a file.
        sheet1.SetValue(u"C5", Variant(u"sheet link"))
            .AddHyperlink(u"C5", u"", u"Sheet2!A1")
            .SetValue(u"D5", Variant(u"web"))
            .AddHyperlink(u"D5", u"https://example.com")
            .SetValue(u"E5", Variant(u"mail"))
            .AddHyperlink(u"E5", u"mailto:someone@example.com")
            .SetValue(u"F5", Variant(u"file"))
            .AddHyperlink(u"F5", u"C:\\docs\\report.docx");
        // The searches below name no sheet, so they run over the active one.
        book.SetActiveSheet(sheet1);
    }
};

TEST_F(CriteriaTest, EachCriterionOverASheet) {
    struct Case {
        int id;
        const char16_t* text1;
        const char16_t* text2;
        const char16_t* matches;
        bool regex = false;
        LookIn lookIn = LookInText;
    };
    // Worked cases: Text Length 5 to 6 over displayed text takes A2 because "1,234" has five
    // characters, and B3 because it shows FALSE. Between 1 and 12 takes D2 because it shows 12%,
    // which reads 12. Texts read 0 and fall below 1. Not Equal To "?*" finds nothing, since every
    // cell with text matches ?* and empty cells are not among the matches.
    const Case cases[] = {
        {IDS_CRIT_CONTAINS, u"an", u"", u"B1"},
        {IDS_CRIT_CONTAINS, u"A", u"", u"A1 B1 D1 E5 B3"},  // match case off; formula cells last
        {IDS_CRIT_CONTAINS, u"c*y", u"", u"C1"},
        {IDS_CRIT_CONTAINS, u"a?p", u"", u"A1"},
        {IDS_CRIT_CONTAINS, u"[bc]", u"", u"B1 C1 D5"},
        {IDS_CRIT_BEGINS_WITH, u"ch", u"", u"C1"},
        {IDS_CRIT_ENDS_WITH, u"ie", u"", u"C1"},
        {IDS_CRIT_EQUAL_TO, u"a", u"", u"D1"},
        {IDS_CRIT_EQUAL_TO, u"1,234", u"", u"A2"},
        {IDS_CRIT_NOT_EQUAL_TO, u"?*", u"", u""},
        {IDS_CRIT_CONTAINS, u"^[a-c]\\w+$", u"", u"A1 B1", true},
        {IDS_CRIT_CONTAINS, u"\\d{4}", u"", u"A2 C4", true, LookInValue},
        {IDS_CRIT_CONTAINS, u"Sheet2", u"", u"B4", false, LookInFormula},
        {IDS_CRIT_CONTAINS, u"member", u"", u"D4", false, LookInComments},
        {IDS_CRIT_NOT_CONTAIN, u"e", u"", u"B1 D1 A2 B2 C2 D2 E5 D3 A4 B4 C4"},
        {IDS_CRIT_TEXT_LENGTH, u"5", u"6", u"A1 B1 A2 A5 B3"},
        {IDS_CRIT_TEXT_LENGTH, u"5", u"6", u"", false, LookInValue},
        {IDS_CRIT_BETWEEN, u"1", u"12", u"D2 A4 B4"},  // texts read 0
        {IDS_CRIT_BETWEEN, u"5", u"1", u""},
        {IDS_CRIT_GREATER_OR_EQUAL, u"1000", u"", u"A2 C4"},  // A2 shows 1,234
        {IDS_CRIT_LESS_OR_EQUAL, u"-1", u"", u"B2"},
        {IDS_CRIT_ODD_NUMBERS, u"", u"", u"B2 A4 C4"},
        {IDS_CRIT_EVEN_NUMBERS, u"", u"", u"A2 D2 B4"},  // not 0, not texts
        {IDS_CRIT_TRUE, u"", u"", u"A3"},                // C3 is a text, not a logical
        {IDS_CRIT_FALSE, u"", u"", u"B3"},
        {IDS_CRIT_FORMULA_REF_FILE, u"", u"", u"A4"},
        {IDS_CRIT_FORMULA_REF_SHEET, u"", u"", u"B4"},
        {IDS_CRIT_MERGED_CELLS, u"", u"", u"A5"},
        {IDS_CRIT_UNMERGED_CELLS, u"", u"", u"A1"},  // first of many; checked below
        {IDS_CRIT_LINK_TO_SHEET, u"", u"", u"C5"},
        {IDS_CRIT_LINK_TO_WEB, u"", u"", u"D5 E5"},
        {IDS_CRIT_LINK_TO_FILE, u"", u"", u"F5"},
        {IDS_CRIT_HAS_HYPERLINK, u"", u"", u"C5 D5 E5 F5"},
        {IDS_CRIT_HAS_COMMENT, u"", u"", u"D4"},
        {IDS_CRIT_HAS_FORMULA, u"", u"", u"B3,D3,A4:C4"},
        {IDS_CRIT_ERROR_CELLS, u"", u"", u"D3"},
        {IDS_CRIT_CONSTANT, u"", u"", u"A1:D2,A3,C3,A5,C5:F5"},
        {IDS_CRIT_EMPTY_CELLS, u"", u"", u"E1:F3,D4:F4,B5"},  // D4 holds only a comment
        {IDS_CRIT_USED_RANGE, u"", u"", u"A1:F5"},
    };
    for (const Case& c : cases) {
        // Search fills the first parameter and Look in; the second parameter and the regex flag
        // are set on the result.
        CSearchParams params = Search(c.id, c.text1, u"", c.lookIn);
        params.text2 = c.text2;
        params.useRegex = c.regex;
        std::u16string found = Collect(params);
        // Unmerged Cells matches most of the sheet, so only the first address is compared.
        if (c.id == IDS_CRIT_UNMERGED_CELLS) {
            found = found.substr(0, 2);
        }
        EXPECT_EQ(found, c.matches) << c.id << " " << U16ToAscii(c.text1);
    }
}

TEST_F(CriteriaTest, MatchCaseAndNotBetween) {
    // With match case on, "B" takes only Banana; the lower-case b of "web" in D5 no longer counts.
    CSearchParams exact = Search(IDS_CRIT_CONTAINS, u"B");
    exact.matchCase = true;
    EXPECT_EQ(Collect(exact), u"B1");
    // With From above To nothing is between, so Not Between takes every candidate.
    CSearchParams notBetween = Search(IDS_CRIT_NOT_BETWEEN, u"5", u"C1:D2");
    // From is 5 and To is 1.
    notBetween.text2 = u"1";
    EXPECT_EQ(Collect(notBetween), u"C1 D1 C2 D2");
}

TEST_F(CriteriaTest, UsedRangeOfASmallSelectionIsTheWholeUsedRange) {
    // A selection of B2:C3 still yields the whole used range A1:F5.
    EXPECT_EQ(Collect(Search(IDS_CRIT_USED_RANGE, u"", u"B2:C3")), u"A1:F5");
}

TEST_F(CriteriaTest, RowAndColumnCriteria) {
    // Sheet2 holds cells in rows 1, 4 and 10 and in columns A, B and C, so its used range is
    // A1:C10.
    sheet2.SetValue(u"A1", Variant(u"x")).SetValue(u"C10", Variant(u"y"));
    sheet2.SetValue(u"B4", Variant(u"z"));
    book.SetActiveSheet(sheet2);
    struct Case {
        int id;
        const char16_t* text1;
        const char16_t* rows;
    };
    // A step of 0, or a text with no digits, finds no rows. Only rows 1, 4 and 10 hold values, so
    // the rest are the empty rows. Each of columns A to C holds a value, so no column is empty.
    const Case cases[] = {
        {IDS_CRIT_EVERY_N_ROWS, u"3", u"A1:C1 A3:C3 A6:C6 A9:C9"},
        {IDS_CRIT_EVERY_N_ROWS, u"0", u""},
        {IDS_CRIT_EVERY_N_ROWS, u"abc", u""},
        {IDS_CRIT_EVERY_N_COLUMNS, u"2", u"A1:A10 B1:B10"},
        {IDS_CRIT_ODD_ROWS, u"", u"A1:C1 A3:C3 A5:C5 A7:C7 A9:C9"},
        {IDS_CRIT_EVEN_COLUMNS, u"", u"B1:B10"},
        {IDS_CRIT_ODD_COLUMNS, u"", u"A1:A10 C1:C10"},
        {IDS_CRIT_EMPTY_ROWS, u"", u"A2:C2 A3:C3 A5:C5 A6:C6 A7:C7 A8:C8 A9:C9"},
        {IDS_CRIT_EMPTY_COLUMNS, u"", u""},
    };
    for (const Case& c : cases) {
        CSearchParams params = Search(c.id, c.text1);
        EXPECT_EQ(Collect(params), c.rows) << c.id << " " << U16ToAscii(c.text1);
    }
    // Every area of a selection is looked at, not only the first.
    sheet2.SetValue(u"A2", Variant(u"")).SetFormula(u"E2", u"=\"\"", Variant(u""));
    // E2 holds a formula that returns an empty string, and the expected result leaves column E out
    // while keeping B and D from the two areas.
    CSearchParams empty = Search(IDS_CRIT_EMPTY_COLUMNS, u"", u"A1:B2,D1:E2");
    empty.sheetName = u"Sheet2";
    EXPECT_EQ(Collect(empty), u"B1:B2 D1:D2");
}

TEST_F(CriteriaTest, FindVisitsEachCellOfWholeCandidatesAndEachRowOfRowCriteria) {
    // D4 holds only a comment and counts as empty, while D5:F5 hold values, so the forward walk
    // gives the three cells of row 4.
    CRangeFinder finder(Search(IDS_CRIT_EMPTY_CELLS, u"", u"D4:F5"));
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(Walk(finder, true), u"D4 E4 F4");
    // New parameters need another Prepare before walking. Walking backward gives the even rows
    // from the bottom up: row 4, then row 2.
    finder.SetParams(Search(IDS_CRIT_EVEN_ROWS, u"", u"A1:B5"));
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(Walk(finder, false), u"A4:B4 A2:B2");
}

}  // namespace
}  // namespace gridmate
