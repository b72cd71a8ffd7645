#include "gridmate/search/range_finder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gridmate/search/pattern.h"
#include "gridmate/worksheet/write_journal.h"
#include "testing/finder_fixture.h"
#include "testing/read_path.h"

namespace gridmate {
namespace {

namespace xl = excel;
using xlsim::ObjectKind;

class RangeFinderTest : public FinderFixture {};

TEST_F(RangeFinderTest, CursorOverTwoAreasInBothDirectionsAndOrders) {
    sheet1.SetValue(u"A1:B2,D4:E5", Variant(u"x"));
    struct Case {
        bool byColumns;
        bool forward;
        const char16_t* visits;
    };
    const Case cases[] = {
        {false, true, u"A1 B1 A2 B2 D4 E4 D5 E5"},
        // Backward from the start begins at the bottom-right cell of the last area.
        {false, false, u"E5 D5 E4 D4 B2 A2 B1 A1"},
        {true, true, u"A1 A2 B1 B2 D4 D5 E4 E5"},
        {true, false, u"E5 E4 D5 D4 B2 B1 A2 A1"},
    };
    for (const Case& c : cases) {
        CSearchParams params = Search(IDS_CRIT_CONTAINS, u"x", u"A1:B2,D4:E5");
        params.byColumns = c.byColumns;
        CRangeFinder finder(params);
        ASSERT_EQ(finder.Prepare(true), FindOk);
        FindStatus last = FindOk;
        EXPECT_EQ(Walk(finder, c.forward, &last), c.visits) << c.byColumns << c.forward;
        EXPECT_EQ(last, FindEnd);
    }
}

// The Selection scope comes from the selection's address text, which Excel cuts after 255
// characters: a selection of 200 areas is searched whole all the same.
TEST_F(RangeFinderTest, ASelectionOfManyAreasIsSearchedWhole) {
    std::u16string areas;
    for (int row = 1; row <= 399; row += 2) {
        areas += (areas.empty() ? u"A" : u",A") + AsciiToU16(std::to_string(row));
    }
    sheet1.SetValue(u"A1", Variant(u"x")).SetValue(u"A399", Variant(u"x"));
    sheet1.Select(areas);
    const DispatchRef selection = excel.Application().Get(xl::application::kSelection).Object();
    CSearchParams params =
        Search(IDS_CRIT_CONTAINS, u"x", WorksheetAccess::Instance().AddressText(selection));
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(Walk(finder, true), u"A1 A399");
}

// Excel keeps overlapping areas of a selection (a cell may be in two of them): each cell and line
// is found once, and Replace All changes a cell once.
TEST_F(RangeFinderTest, OverlappingAreasOfTheSelectionAreSearchedOnce) {
    sheet1.SetValue(u"B2", Variant(u"x")).SetValue(u"C3", Variant(u"x"));
    CRangeFinder rows(Search(IDS_CRIT_ODD_ROWS, u"", u"A1:B4,A3:B6"));
    ASSERT_EQ(rows.Prepare(true), FindOk);
    EXPECT_EQ(Walk(rows, true), u"A1:B1 A3:B3 A5:B5");

    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"x", u"A1:B2,B2:C3,A1:C3");
    params.SetReplacement(u"xx");
    CRangeFinder cells(params);
    ASSERT_EQ(cells.Prepare(true), FindOk);
    EXPECT_EQ(Walk(cells, true), u"B2 C3");
    EXPECT_EQ(Walk(cells, false), u"C3 B2");
    ASSERT_EQ(cells.Prepare(true), FindOk);
    EXPECT_EQ(cells.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"B2"), Variant(u"xx"));
    EXPECT_EQ(sheet1.ValueAt(u"C3"), Variant(u"xx"));
}

// A number too wide for its column shows as "####": Look in Text finds what the user sees, Look
// in Value still finds the value, a date as its format shows it in a wide column.
TEST_F(RangeFinderTest, ANumberTooWideForItsColumnIsSeenAsHashSigns) {
    sheet1.SetValue(u"A1", Variant(1234567.891)).SetNumberFormat(u"A1", u"#,##0.00");
    sheet1.SetValue(u"A2", Variant(45292.0)).SetNumberFormat(u"A2", u"yyyy-mm-dd");
    struct Case {
        LookIn lookIn;
        const char16_t* text;
        const char16_t* found;
    };
    const Case cases[] = {
        {LookInText, u"##", u"A1 A2"},    {LookInText, u"1,234", u""},
        {LookInValue, u"1234567", u"A1"}, {LookInValue, u"2024-01", u"A2"},
        {LookInValue, u"#", u""},
    };
    for (const Case& c : cases) {
        CSearchParams params = Search(IDS_CRIT_CONTAINS, c.text, u"A1:A2");
        params.lookIn = c.lookIn;
        CRangeFinder finder(params);
        ASSERT_EQ(finder.Prepare(true), FindOk);
        EXPECT_EQ(Walk(finder, true), c.found) << U16ToAscii(c.text);
    }
    sheet1.SetColumnWidth(1, 96);
    CSearchParams wide = Search(IDS_CRIT_CONTAINS, u"1,234", u"A1:A2");
    CRangeFinder finder(wide);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(Walk(finder, true), u"A1");
}

TEST_F(RangeFinderTest, ChangingDirectionContinuesFromTheCurrentCell) {
    sheet1.SetValue(u"A1:A4", Variant(u"x"));
    CRangeFinder finder(Search(IDS_CRIT_CONTAINS, u"x", u"A1:A4"));
    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    std::u16string seen;
    for (bool forward : {true, true, true, false, false}) {
        ASSERT_EQ(finder.FindNext(forward, match), FindFound);
        seen += Address(match->range) + u" ";
    }
    EXPECT_EQ(seen, u"A1 A2 A3 A2 A1 ");
    EXPECT_EQ(finder.FindNext(false, match), FindEnd);
}

TEST_F(RangeFinderTest, AWalkStaysAtTheEndItRanOffUntilPreparedAgain) {
    sheet1.SetValue(u"A1:A3", Variant(u"x"));
    // Cells one by one, and rows that are matches as a whole.
    for (const int id : {IDS_CRIT_CONTAINS, IDS_CRIT_ODD_ROWS}) {
        for (const bool forward : {true, false}) {
            CRangeFinder finder(Search(id, u"x", u"A1:A3"));
            ASSERT_EQ(finder.Prepare(true), FindOk);
            FindStatus last = FindOk;
            EXPECT_NE(Walk(finder, forward, &last), u"");
            ASSERT_EQ(last, FindEnd);
            RangeDataPtr match;
            EXPECT_EQ(finder.FindNext(forward, match), FindEnd) << id << forward;
            EXPECT_EQ(finder.FindNext(forward, match), FindEnd) << id << forward;
            // A step back comes in again at the end the walk ran off.
            ASSERT_EQ(finder.FindNext(!forward, match), FindFound) << id << forward;
            EXPECT_EQ(Address(match->range), forward ? u"A3" : u"A1");

            ASSERT_EQ(finder.Prepare(true), FindOk);
            ASSERT_EQ(finder.FindNext(forward, match), FindFound);
            EXPECT_EQ(Address(match->range), forward ? u"A1" : u"A3");
        }
    }
    // Replace All starts from the beginning, wherever an earlier walk stopped.
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"x", u"A1:A3");
    params.SetReplacement(u"y");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    Walk(finder, true);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"y"));
    EXPECT_EQ(sheet1.ValueAt(u"A3"), Variant(u"y"));
}

TEST_F(RangeFinderTest, FindSkipsCellsTheTestRejectsAndKeepsTheWorksheet) {
    sheet1.SetValue(u"A1", Variant(u"apple")).SetValue(u"B1", Variant(u"pear"));
    sheet1.SetValue(u"A3", Variant(u"grape")).SetFormula(u"C3", u"=\"ape\"", Variant(u"ape"));
    book.SetActiveSheet(sheet1);
    CRangeFinder finder(Search(IDS_CRIT_CONTAINS, u"ap"));
    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    ASSERT_EQ(finder.FindNext(true, match), FindFound);
    EXPECT_EQ(SheetName(match), u"Sheet1");
    EXPECT_EQ(Walk(finder, true), u"A3 C3");
}

TEST_F(RangeFinderTest, WorkbookScopeSkipsAChartSheet) {
    xlsim::Workbook& charts = excel.AddWorkbook(u"Charts.xlsx");
    charts.AddChartSheet(u"Chart1");
    charts.AddSheet(u"Data").SetValue(u"B2", Variant(u"x"));
    charts.AddSheet(u"More").SetValue(u"C3", Variant(u"x"));
    excel.SetActiveWorkbook(charts);
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"x");
    params.within = WithinWorkbook;
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    std::vector<std::u16string> where;
    RangeDataPtr match;
    while (finder.FindNext(true, match) == FindFound) {
        where.push_back(SheetName(match) + u"!" + Address(match->range));
    }
    EXPECT_EQ(where, (std::vector<std::u16string>{u"Data!B2", u"More!C3"}));
}

TEST_F(RangeFinderTest, PrepareFailures) {
    CSearchParams noAddress = Search(IDS_CRIT_CONTAINS, u"x");
    noAddress.within = WithinSelection;
    CRangeFinder finder(noAddress);
    EXPECT_EQ(finder.Prepare(true), FindFailed);
    RangeDataPtr match;
    EXPECT_EQ(finder.FindNext(true, match), FindFailed);

    finder.SetParams(Search(IDS_CRIT_CONTAINS, u"x", u"NoSuchSheet!A1"));
    EXPECT_EQ(finder.Prepare(true), FindFailed);

    SelectionEngine().SetExcelApplication(DispatchRef());
    finder.SetParams(Search(IDS_CRIT_CONTAINS, u"x"));
    EXPECT_EQ(finder.Prepare(true), FindFailed);
}

TEST_F(RangeFinderTest, BadPatternsReportTheirMessage) {
    sheet1.SetValue(u"A1", Variant(u"a("));
    struct Case {
        const char16_t* text;
        bool regex;
    };
    for (const Case& c : {Case{u"a(", true}, Case{u"[abc", false}, Case{u"x{2,1}", true}}) {
        CSearchParams params = Search(IDS_CRIT_CONTAINS, c.text);
        params.useRegex = c.regex;
        CRangeFinder finder(params);
        EXPECT_EQ(finder.Prepare(true), FindPatternError);
        CSearchParams same = params;
        same.pattern.reset();
        EXPECT_EQ(finder.LastError(), PatternErrorText(CompileSearchPattern(same)));
        EXPECT_FALSE(finder.LastError().empty());
        RangeDataPtr match;
        EXPECT_EQ(finder.FindNext(true, match), FindFailed);
        EXPECT_EQ(finder.ReplaceMatch(MakeRangeData(excel.RangeObject(sheet1, u"A1"), {})),
                  FindPatternError);
    }
    // A good search after a bad one forgets the message.
    CRangeFinder finder(Search(IDS_CRIT_CONTAINS, u"a(", u"A1"));
    finder.SetParams(Search(IDS_CRIT_CONTAINS, u"a", u"A1"));
    EXPECT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.LastError(), u"");
}

TEST_F(RangeFinderTest, ReplaceAllReplacesEachMatchOnce) {
    sheet1.SetValue(u"A1", Variant(u"a")).SetValue(u"A2", Variant(u"aa"));
    sheet1.SetValue(u"A3", Variant(u"x"));
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a", u"A1:A3");
    // The replacement holds the text searched for: replaced texts are not searched again.
    params.SetReplacement(u"ba");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"ba"));
    EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(u"baba"));
    EXPECT_EQ(sheet1.ValueAt(u"A3"), Variant(u"x"));
    // What the Find window reports: the cells changed, not the cells visited.
    EXPECT_EQ(finder.WrittenCells(), 2);
}

TEST_F(RangeFinderTest, ReplaceAllContainsAWithB) {
    sheet1.SetValue(u"A1", Variant(u"a")).SetValue(u"B1", Variant(u"aa"));
    sheet1.SetValue(u"C1", Variant(u"x"));
    book.SetActiveSheet(sheet1);
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a");
    params.SetReplacement(u"b");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"b"));
    EXPECT_EQ(sheet1.ValueAt(u"B1"), Variant(u"bb"));
    EXPECT_EQ(sheet1.ValueAt(u"C1"), Variant(u"x"));
}

TEST_F(RangeFinderTest, ReplaceOnEmptyCellsFillsEveryEmptyCandidate) {
    sheet1.SetValue(u"A1", Variant(u"a")).SetValue(u"C2", Variant(u"c"));
    book.SetActiveSheet(sheet1);
    CSearchParams params = Search(IDS_CRIT_EMPTY_CELLS);
    params.SetReplacement(u"-");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    for (const char16_t* empty : {u"B1", u"C1", u"A2", u"B2"}) {
        EXPECT_EQ(sheet1.ValueAt(empty), Variant(u"-")) << U16ToAscii(empty);
    }
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"a"));
    EXPECT_EQ(sheet1.ValueAt(u"C2"), Variant(u"c"));
    EXPECT_EQ(sheet1.ValueAt(u"D1"), Variant());  // outside the used range
}

TEST_F(RangeFinderTest, PressingReplaceTwiceOnOneMatchReplacesOnce) {
    sheet1.SetValue(u"A1", Variant(u"a"));
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a", u"A1:A2");
    params.SetReplacement(u"aa");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    ASSERT_EQ(finder.FindNext(true, match), FindFound);
    EXPECT_EQ(finder.ReplaceMatch(match), FindOk);
    EXPECT_EQ(finder.ReplaceMatch(match), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"aa"));
    // Another match object for the same cell is another replacement; a new Prepare forgets.
    EXPECT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceMatch(match), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"aaaa"));
    EXPECT_EQ(finder.ReplaceMatch(nullptr), FindPatternError);
}

TEST_F(RangeFinderTest, NegativeCriteriaLeaveTheFoundCellAsItIs) {
    sheet1.SetValue(u"A1", Variant(u"keep")).SetValue(u"A2", Variant(u"x"));
    for (int id : {IDS_CRIT_NOT_CONTAIN, IDS_CRIT_NOT_BEGIN_WITH, IDS_CRIT_NOT_END_WITH,
                   IDS_CRIT_NOT_EQUAL_TO}) {
        CSearchParams params = Search(id, u"x", u"A1:A2");
        params.SetReplacement(u"new");
        CRangeFinder finder(params);
        ASSERT_EQ(finder.Prepare(true), FindOk);
        EXPECT_EQ(Walk(finder, true), u"A1");
        EXPECT_EQ(finder.ReplaceAll(), FindOk);
        EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"keep")) << id;
    }
}

TEST_F(RangeFinderTest, NegativeCriteriaGiveAFoundCellWithoutTextTheReplacement) {
    // In column A a formula showing nothing, in column B an empty comment, in row 1.
    for (const int id : {IDS_CRIT_NOT_CONTAIN, IDS_CRIT_NOT_BEGIN_WITH, IDS_CRIT_NOT_END_WITH,
                         IDS_CRIT_NOT_EQUAL_TO}) {
        for (const LookIn lookIn : {LookInText, LookInValue, LookInComments}) {
            sheet1.SetFormula(u"A1", u"=\"\"", Variant(u"")).SetValue(u"A2", Variant(u"keep"));
            sheet1.SetValue(u"A3", Variant(u"x"));
            sheet1.SetComment(u"B1", u"").SetComment(u"B2", u"keep").SetComment(u"B3", u"x");
            CSearchParams params = Search(id, u"x", u"A1:B3", lookIn);
            params.SetReplacement(u"new");
            CRangeFinder finder(params);
            ASSERT_EQ(finder.Prepare(true), FindOk);
            EXPECT_EQ(finder.ReplaceAll(), FindOk);
            // What Look in reads in row r of the column searched.
            const auto text = [&](std::int32_t r) {
                const xlsim::Cell* cell = sheet1.CellAt(r, lookIn == LookInComments ? 2 : 1);
                return lookIn == LookInComments ? cell->comment->text : cell->value.AsString();
            };
            EXPECT_EQ(text(1), u"new") << id << " " << lookIn;
            EXPECT_EQ(text(2), u"keep") << id << " " << lookIn;
            EXPECT_EQ(text(3), u"x") << id << " " << lookIn;
        }
    }
}

TEST_F(RangeFinderTest, ReplaceWritesWhatLookInRead) {
    sheet1.SetFormula(u"A1", u"=Sheet2!B1", Variant(1.0));
    sheet1.SetValue(u"A2", Variant(u"Sheet2 label"));
    sheet1.SetComment(u"A3", u"see Sheet2").SetValue(u"B3", Variant(u"end"));
    CSearchParams formula = Search(IDS_CRIT_CONTAINS, u"Sheet2", u"A1:A3", LookInFormula);
    formula.SetReplacement(u"Data");
    CRangeFinder finder(formula);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.FormulaAt(u"A1"), u"=Data!B1");
    EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(u"Sheet2 label"));  // not a formula cell

    CSearchParams comments = Search(IDS_CRIT_CONTAINS, u"Sheet2", u"A1:A3", LookInComments);
    comments.SetReplacement(u"Data");
    finder.SetParams(comments);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.CellAt(3, 1)->comment->text, u"see Data");
    EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(u"Sheet2 label"));

    // A criterion without a pattern under Look in Comments needs a comment to write to.
    CSearchParams blank = Search(IDS_CRIT_EMPTY_CELLS, u"", u"B1:B2", LookInComments);
    blank.SetReplacement(u"note");
    finder.SetParams(blank);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    ASSERT_EQ(finder.FindNext(true, match), FindFound);
    EXPECT_EQ(finder.ReplaceMatch(match), FindFailed);
}

// Replacing in a text under Look in Values or Text writes a text, even one Excel would read as a
// date, a formula or a number without its leading zero; a number found gets the new text as
// typed, and an empty cell found by Empty Cells the replacement as typed.
TEST_F(RangeFinderTest, ReplaceInATextWritesAText) {
    excel.SetCurrentYear(2024);
    for (const LookIn lookIn : {LookInValue, LookInText}) {
        sheet1.SetValue(u"A1", Variant(u"No. 1-2"))
            .SetValue(u"A2", Variant(u"No. - 5 -"))
            .SetValue(u"A3", Variant(u"No. 0042"))
            .SetValue(u"A4", Variant(u"No. 42"))
            .SetValue(u"A5", Variant(1.5));
        CSearchParams params = Search(IDS_CRIT_CONTAINS, u"No. ", u"A1:A4", lookIn);
        params.SetReplacement(u"");
        CRangeFinder finder(params);
        ASSERT_EQ(finder.Prepare(true), FindOk);
        EXPECT_EQ(finder.ReplaceAll(), FindOk);
        EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"1-2")) << lookIn;
        EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(u"- 5 -")) << lookIn;
        EXPECT_TRUE(sheet1.FormulaAt(u"A2").empty()) << lookIn;
        EXPECT_EQ(sheet1.ValueAt(u"A3"), Variant(u"0042")) << lookIn;
        EXPECT_EQ(sheet1.ValueAt(u"A4"), Variant(42.0)) << lookIn;
        EXPECT_TRUE(sheet1.CellAt(1, 1)->numberFormat.empty()) << lookIn;

        CSearchParams number = Search(IDS_CRIT_CONTAINS, u".5", u"A5", lookIn);
        number.SetReplacement(u"/2");
        finder.SetParams(number);
        ASSERT_EQ(finder.Prepare(true), FindOk);
        EXPECT_EQ(finder.ReplaceAll(), FindOk);
        EXPECT_EQ(sheet1.ValueAt(u"A5"), Variant(45293.0)) << lookIn;  // 1/2 typed: January 2nd
        EXPECT_EQ(sheet1.CellAt(5, 1)->numberFormat, u"d-mmm") << lookIn;
        sheet1.SetNumberFormat(u"A5", u"General");
    }
}

// On a protected sheet, Replace All whose matches include a locked cell replaces nothing and says
// why, instead of replacing up to the first locked cell; matches in unlocked cells only are
// replaced. A single Replace on a locked cell says why it failed.
TEST_F(RangeFinderTest, ReplaceAllOnAProtectedSheetChangesNothingWhenAMatchIsLocked) {
    CWriteJournal::Instance().Clear();
    sheet1.SetValue(u"A1:A3", Variant(u"a")).SetValue(u"B1", Variant(u"b"));
    sheet1.Unlock(u"A1:A2,B1").Protect();
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a", u"A1:B3");
    params.SetReplacement(u"z");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindProtected);
    EXPECT_EQ(finder.LastError(), ProtectedSheetText());
    EXPECT_FALSE(finder.LastError().empty());
    for (const char16_t* cell : {u"A1", u"A2", u"A3"}) {
        EXPECT_EQ(sheet1.ValueAt(cell), Variant(u"a")) << U16ToAscii(cell);
    }
    EXPECT_FALSE(CWriteJournal::Instance().CanUndo());

    RangeDataPtr match;
    ASSERT_EQ(finder.Prepare(true), FindOk);
    while (finder.FindNext(true, match) == FindFound && Address(match->range) != u"A3") {
    }
    EXPECT_EQ(finder.ReplaceMatch(match), FindProtected);
    EXPECT_EQ(finder.LastError(), ProtectedSheetText());

    // Matches in unlocked cells only: replaced.
    CSearchParams unlocked = Search(IDS_CRIT_CONTAINS, u"a", u"A1:B2");
    unlocked.SetReplacement(u"z");
    finder.SetParams(unlocked);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"z"));
    EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(u"z"));
    CWriteJournal::Instance().Clear();
}

// Excel's SpecialCells fails on a protected sheet; the search then finds the same cells by
// reading them, under every scope, instead of finding nothing.
TEST_F(RangeFinderTest, ASearchOnAProtectedSheetFindsWhatItFindsUnprotected) {
    sheet1.SetValue(u"A1", Variant(u"ab"))
        .SetValue(u"B2", Variant(u"b"))
        .SetValue(u"C3", Variant(1.0));
    sheet1.SetFormula(u"A3", u"=\"b\"", Variant(u"b")).SetComment(u"C1", u"b note");
    sheet1.Protect();
    book.SetActiveSheet(sheet1);
    struct Case {
        int id;
        LookIn lookIn;
        const char16_t* address;
        const char16_t* found;
    };
    const Case cases[] = {
        {IDS_CRIT_CONTAINS, LookInText, u"", u"A1 B2 A3"},
        {IDS_CRIT_CONTAINS, LookInText, u"A1:C3", u"A1 B2 A3"},
        {IDS_CRIT_CONTAINS, LookInFormula, u"", u"A3"},
        {IDS_CRIT_CONTAINS, LookInComments, u"", u"C1"},
        {IDS_CRIT_HAS_FORMULA, LookInText, u"", u"A3"},
        {IDS_CRIT_EMPTY_CELLS, LookInText, u"A1:C2", u"B1 C1 A2 C2"},
        {IDS_CRIT_CONSTANT, LookInText, u"", u"A1 B2 C3"},
    };
    for (const Case& c : cases) {
        CSearchParams params =
            Search(c.id, c.id == IDS_CRIT_CONTAINS ? u"b" : u"", c.address, c.lookIn);
        CRangeFinder finder(params);
        ASSERT_EQ(finder.Prepare(true), FindOk) << c.id;
        EXPECT_EQ(Walk(finder, true), c.found) << c.id << " " << c.lookIn;
    }
}

// A hidden cell of a merged area takes a write and keeps nothing: Replace All does not count it
// among the cells replaced, nor keep it for Undo.
TEST_F(RangeFinderTest, AHiddenCellOfAMergedAreaIsNotCountedAsReplaced) {
    CWriteJournal::Instance().Clear();
    sheet1.SetValue(u"A1", Variant(u"top")).Merge(u"A1:B1").SetValue(u"D1", Variant(u"end"));
    CSearchParams params = Search(IDS_CRIT_EMPTY_CELLS, u"", u"A1:D1");
    params.SetReplacement(u"-");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(Walk(finder, true), u"B1 C1");
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"C1"), Variant(u"-"));
    EXPECT_EQ(sheet1.CellAt(1, 2), nullptr);
    EXPECT_EQ(finder.WrittenCells(), 1);
    EXPECT_EQ(CWriteJournal::Instance().Undo().restored, 1);
    CWriteJournal::Instance().Clear();
}

// Replace under Look in Comments goes through the write journal: a Replace All is one step of
// Undo, which gives every comment its text back, and Redo writes them again.
TEST_F(RangeFinderTest, ReplaceInCommentsIsOneUndoableStep) {
    CWriteJournal::Instance().Clear();
    sheet1.SetComment(u"A1", u"see Sheet2").SetComment(u"B2", u"Sheet2 totals");
    sheet1.SetValue(u"A1", Variant(u"Sheet2"));
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"Sheet2", u"A1:B2", LookInComments);
    params.SetReplacement(u"Data");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(finder.WrittenCells(), 2);
    EXPECT_EQ(sheet1.CellAt(2, 2)->comment->text, u"Data totals");
    ASSERT_EQ(CWriteJournal::Instance().UndoName(), u"Replace All");
    const JournalResult undo = CWriteJournal::Instance().Undo();
    EXPECT_EQ(undo.restored, 2);
    EXPECT_EQ(sheet1.CellAt(1, 1)->comment->text, u"see Sheet2");
    EXPECT_EQ(sheet1.CellAt(2, 2)->comment->text, u"Sheet2 totals");
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"Sheet2"));
    EXPECT_FALSE(CWriteJournal::Instance().CanUndo());
    EXPECT_EQ(CWriteJournal::Instance().Redo().restored, 2);
    EXPECT_EQ(sheet1.CellAt(1, 1)->comment->text, u"see Data");
    CWriteJournal::Instance().Clear();
}

// A threaded comment is searched through its stand-in text, but Replace never writes it (that
// would replace the thread with a note): it is counted apart, and the finder says why.
TEST_F(RangeFinderTest, ReplaceInCommentsLeavesThreadedCommentsAsTheyAre) {
    CWriteJournal::Instance().Clear();
    sheet1.SetThreadedComment(u"A1", u"Ann", u"check Q3").AddReply(u"A1", u"Bo", u"Q3 done");
    sheet1.SetComment(u"A2", u"Q3 note");
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"Q3", u"A1:A2", LookInComments);
    params.SetReplacement(u"Q4");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(Walk(finder, true), u"A1 A2");
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(finder.WrittenCells(), 1);
    EXPECT_EQ(finder.KeptThreads(), 1);
    EXPECT_TRUE(sheet1.CellAt(1, 1)->comment->IsThreaded());
    EXPECT_EQ(sheet1.CellAt(1, 1)->comment->thread[1].text, u"Q3 done");
    EXPECT_EQ(sheet1.CellAt(2, 1)->comment->text, u"Q4 note");

    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    ASSERT_EQ(finder.FindNext(true, match), FindFound);
    EXPECT_EQ(finder.ReplaceMatch(match), FindKept);
    EXPECT_EQ(finder.LastError(), ThreadedCommentKeptText());
    EXPECT_FALSE(finder.LastError().empty());
    EXPECT_TRUE(sheet1.CellAt(1, 1)->comment->IsThreaded());
    CWriteJournal::Instance().Clear();
}

// Under Look in Formula a replacement that makes a formula Excel refuses (1004) leaves the cell as
// it was and counts as not replaced (FindFailed); Replace All goes on with the other cells.
TEST_F(RangeFinderTest, AFormulaExcelRefusesLeavesTheCellAsItWas) {
    CWriteJournal::Instance().Clear();
    sheet1.SetFormula(u"A1", u"=SUM(B1)", Variant(1.0)).SetFormula(u"A2", u"=B1", Variant(1.0));
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"B1", u"A1:A2", LookInFormula);
    params.SetReplacement(u"B1)");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    ASSERT_EQ(finder.FindNext(true, match), FindFound);
    EXPECT_EQ(finder.ReplaceMatch(match), FindFailed);
    EXPECT_EQ(sheet1.FormulaAt(u"A1"), u"=SUM(B1)");
    EXPECT_FALSE(CWriteJournal::Instance().CanUndo());

    sheet1.SetFormula(u"A2", u"=B1+C1", Variant(1.0));
    params.SetReplacement(u"B1+");
    finder.SetParams(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.FormulaAt(u"A1"), u"=SUM(B1)");  // =SUM(B1+) is refused
    EXPECT_EQ(sheet1.FormulaAt(u"A2"), u"=B1++C1");
    EXPECT_EQ(CWriteJournal::Instance().Undo().restored, 1);
    CWriteJournal::Instance().Clear();
}

TEST_F(RangeFinderTest, RegularExpressionReplacementUsesGroups) {
    sheet1.SetValue(u"A1", Variant(u"2024-05-01"));
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"(\\d+)-(\\d+)-(\\d+)", u"A1");
    params.useRegex = true;
    params.SetReplacement(u"\\3.\\2.\\1");
    params.lookIn = LookInValue;
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"01.05.2024"));
}

class RecordingProgress : public IProgressSink {
  public:
    void PostProgress(int percent) override {
        posts.push_back(percent);
        if (cancelAfter > 0 && static_cast<int>(posts.size()) >= cancelAfter) {
            cancelled = true;
        }
    }
    void PostProgressText(int percent, const std::u16string&) override { PostProgress(percent); }
    bool IsCancelled() const override { return cancelled; }

    std::vector<int> posts;
    int cancelAfter = 0;
    bool cancelled = false;
};

// The last percentage is shared by every finder; a first walk leaves it at 100 so that the
// walk under test starts from a known value.
std::vector<int> PostsOfSecondWalk(const CSearchParams& params, int cancelAfter, FindStatus& last,
                                   std::u16string& found) {
    std::vector<int> posts;
    for (int walk = 0; walk < 2; ++walk) {
        RecordingProgress progress;
        progress.cancelAfter = walk == 1 ? cancelAfter : 0;
        CRangeFinder finder(params);
        finder.AttachProgress(&progress);
        EXPECT_EQ(finder.Prepare(true), FindOk);
        found.clear();
        RangeDataPtr match;
        while ((last = finder.FindNext(true, match)) == FindFound) {
            found += FinderFixture::Address(match->range) + u" ";
        }
        posts = progress.posts;
    }
    return posts;
}

TEST_F(RangeFinderTest, ProgressIsPostedWhenThePercentageChanges) {
    sheet1.SetValue(u"A1:B100", Variant(u"x"));
    FindStatus last = FindOk;
    std::u16string found;
    const std::vector<int> posts =
        PostsOfSecondWalk(Search(IDS_CRIT_CONTAINS, u"x", u"A1:B100"), 0, last, found);
    EXPECT_EQ(last, FindEnd);
    // Two cells per percent: each value once, from 0 on entering the area up to 100, no further.
    ASSERT_EQ(posts.size(), 101u);
    for (std::size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i], static_cast<int>(i));
    }
    EXPECT_EQ(LastProgressPercent(), 100);
}

TEST_F(RangeFinderTest, ACancelSeenWithAPostStopsTheWalkThere) {
    sheet1.SetValue(u"A1:A10", Variant(u"x"));
    FindStatus last = FindOk;
    std::u16string found;
    const std::vector<int> posts =
        PostsOfSecondWalk(Search(IDS_CRIT_CONTAINS, u"x", u"A1:A10"), 3, last, found);
    EXPECT_EQ(last, FindCancelled);
    // Each cell is its own 10 percent; the third post (on reaching A3) cancels.
    EXPECT_EQ(posts, (std::vector<int>{0, 20, 30}));
    EXPECT_EQ(found, u"A1 A2 ");
}

TEST_F(RangeFinderTest, ACancelBetweenTwoPostsIsSeenAtTheNextCell) {
    // Ten cells to a percent: the flag is read before the next percentage comes.
    sheet1.SetValue(u"A1:A1000", Variant(u"x"));
    RecordingProgress progress;
    CRangeFinder finder(Search(IDS_CRIT_CONTAINS, u"x", u"A1:A1000"));
    finder.AttachProgress(&progress);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    FindStatus status = FindOk;
    int found = 0;
    while ((status = finder.FindNext(true, match)) == FindFound) {
        if (++found == 3) {
            progress.cancelled = true;  // the user presses Cancel
        }
    }
    EXPECT_EQ(status, FindCancelled);
    EXPECT_EQ(found, 3);
}

TEST_F(RangeFinderTest, ProgressOverSeveralAreasStaysWithinTheirShares) {
    sheet1.SetValue(u"A1:A4,C1:C4", Variant(u"x"));
    FindStatus last = FindOk;
    std::u16string found;
    const std::vector<int> posts =
        PostsOfSecondWalk(Search(IDS_CRIT_CONTAINS, u"x", u"A1:A4,C1:C4"), 0, last, found);
    EXPECT_EQ(posts, (std::vector<int>{0, 25, 37, 50, 75, 87, 100}));
}

TEST_F(RangeFinderTest, CallsPerVisitedCell) {
    // Read fact by fact: Item and the text reads per cell.
    const ScopedReadPath perCell(false);
    // Every third cell holds a match; the others are visited and rejected.
    for (std::int32_t r = 1; r <= 30; ++r) {
        for (std::int32_t c = 1; c <= 10; ++c) {
            sheet1.SetCellValue(r, c, Variant(c % 3 == 0 ? u"needle" : u"hay"));
        }
    }
    struct Case {
        LookIn lookIn;
        std::int64_t perCell;
    };
    for (const Case& c : {Case{LookInText, 2}, Case{LookInValue, 4}}) {
        CRangeFinder finder(Search(IDS_CRIT_CONTAINS, u"needle", u"A1:J30", c.lookIn));
        ASSERT_EQ(finder.Prepare(true), FindOk);
        excel.ResetCalls();
        RangeDataPtr match;
        int found = 0;
        while (finder.FindNext(true, match) == FindFound) {
            ++found;
        }
        EXPECT_EQ(found, 90);
        // Item and the text read per cell; the area's counts once.
        EXPECT_EQ(excel.TotalCalls(), 300 * c.perCell + 4) << excel.CallReport();
    }
}

// A Replace All is one step of the add-in's Undo, which gives each cell back what it held; a
// single Replace is a step of its own.
TEST_F(RangeFinderTest, ReplaceAllIsOneStepOfUndo) {
    CWriteJournal& journal = CWriteJournal::Instance();
    journal.Clear();
    sheet1.SetValue(u"A1", Variant(u"a"))
        .SetValue(u"A2", Variant(u"0a"))
        .SetValue(u"A3", Variant(u"x"));
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a", u"A1:A3");
    params.SetReplacement(u"1");
    CRangeFinder finder(params);
    ASSERT_EQ(finder.Prepare(true), FindOk);
    EXPECT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(u"01"));  // a text stays a text
    EXPECT_EQ(journal.UndoName(), u"Replace All");
    EXPECT_EQ(journal.Undo().restored, 2);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"a"));
    EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(u"0a"));
    EXPECT_FALSE(journal.CanUndo());

    ASSERT_EQ(finder.Prepare(true), FindOk);
    RangeDataPtr match;
    ASSERT_EQ(finder.FindNext(true, match), FindFound);
    EXPECT_EQ(finder.ReplaceMatch(match), FindOk);
    EXPECT_EQ(journal.UndoName(), u"Replace");
    journal.Clear();
}

}  // namespace
}  // namespace gridmate
