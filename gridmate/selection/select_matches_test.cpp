/*
 * Tests SelectMatches against a simulated workbook. It covers the union and count of matches,
 * searches that select nothing, taking entire rows and columns once, cell counts for
 * whole-candidate criteria, workbook-wide resets, cancellation, first-cell narrowing and combining
 * with the present selection. The Select helper maps a true return to -1 and then also checks that
 * the result came back empty.
 */
#include "gridmate/selection/select_matches.h"

#include <gtest/gtest.h>

#include "testing/finder_fixture.h"
#include "xlsim/address.h"

namespace gridmate {
namespace {

class SelectMatchesTest : public FinderFixture {
  public:
    // Relative formatting lets expectations be written as "A1:A2" rather than with dollar signs.
    static std::u16string SelectionOf(const xlsim::Sheet& sheet) {
        xlsim::AddressStyle relative;
        relative.rowAbsolute = relative.columnAbsolute = false;
        return xlsim::FormatAreas(sheet.selection, relative);
    }

    // Selects and returns the count; -1 when nothing was selected.
    std::int64_t Select(const CSearchParams& params, IProgressSink* progress = nullptr,
                        const SelectOptions& options = {}) {
        SelectedMatches result;
        // A true return must leave count at 0 and first null, and the helper checks that pairing
        // on every call.
        if (SelectMatches(params, progress, result, options)) {
            EXPECT_EQ(result.count, 0);
            EXPECT_FALSE(result.first);
            return -1;
        }
        EXPECT_TRUE(result.first);
        first = result.first;
        return result.count;
    }

    RangeDataPtr first;
};

TEST_F(SelectMatchesTest, SelectsTheUnionOfTheMatches) {
    sheet1.SetValue(u"A1", Variant(u"a")).SetValue(u"A2", Variant(u"ba"));
    sheet1.SetValue(u"A3", Variant(u"c")).SetValue(u"C3", Variant(u"a"));
    book.SetActiveSheet(sheet1);
    // Within A1:A3, "a" and "ba" match but C3 lies outside the range, so the count is 2.
    EXPECT_EQ(Select(Search(IDS_CRIT_CONTAINS, u"a", u"A1:A3")), 2);
    EXPECT_EQ(SelectionOf(sheet1), u"A1:A2");
    EXPECT_EQ(Address(first->range), u"A1:A2");
    EXPECT_FALSE(first->worksheet);  // a search within a given range has no worksheet

    // With no range, the search covers the sheet and finds C3 too. The three matches unite as
    // A1:A2,C3.
    EXPECT_EQ(Select(Search(IDS_CRIT_CONTAINS, u"a")), 3);
    EXPECT_EQ(SelectionOf(sheet1), u"A1:A2,C3");
    EXPECT_EQ(SheetName(first), u"Sheet1");
}

TEST_F(SelectMatchesTest, NothingMatchedLeavesTheSelection) {
    sheet1.SetValue(u"A1:B2", Variant(u"b"));
    book.SetActiveSheet(sheet1);
    sheet1.Select(u"B2");
    EXPECT_EQ(Select(Search(IDS_CRIT_CONTAINS, u"zzz")), -1);
    // An unbalanced parenthesis makes the pattern invalid, and an invalid pattern must select
    // nothing, just like no match.
    CSearchParams bad = Search(IDS_CRIT_CONTAINS, u"b(");
    bad.useRegex = true;
    EXPECT_EQ(Select(bad), -1);
    EXPECT_EQ(SelectionOf(sheet1), u"B2");
}

TEST_F(SelectMatchesTest, EntireRowsAndColumnsAreTakenOnce) {
    sheet1.SetValue(u"A2", Variant(u"x")).SetValue(u"C2", Variant(u"x"));
    sheet1.SetValue(u"C4", Variant(u"x")).SetValue(u"B3", Variant(u"y"));
    book.SetActiveSheet(sheet1);
    CSearchParams rows = Search(IDS_CRIT_CONTAINS, u"x");
    rows.selectObject = SelectEntireRows;
    // A2 and C2 share row 2 and C4 adds row 4. B3 holds y and is not matched, giving 2 rows.
    EXPECT_EQ(Select(rows), 2);
    EXPECT_EQ(SelectionOf(sheet1), u"2:2,4:4");

    CSearchParams columns = Search(IDS_CRIT_CONTAINS, u"x");
    columns.selectObject = SelectEntireColumns;
    // A2 gives column A, while C2 and C4 both give column C, giving 2 columns.
    EXPECT_EQ(Select(columns), 2);
    EXPECT_EQ(SelectionOf(sheet1), u"A:A,C:C");

    // Row criteria select what they found, whatever the choice says.
    CSearchParams odd = Search(IDS_CRIT_ODD_ROWS, u"", u"A1:C4");
    odd.selectObject = SelectEntireColumns;
    // Two odd rows of A1:C4 times three columns gives six cells.
    EXPECT_EQ(Select(odd), 6);  // the cells of rows 1 and 3
    EXPECT_EQ(SelectionOf(sheet1), u"A1:C1,A3:C3");
}

TEST_F(SelectMatchesTest, WholeCandidatesCountTheirCells) {
    sheet1.SetValue(u"A1", Variant(1.0)).SetValue(u"C3", Variant(2.0));
    sheet1.SetValue(u"B2", Variant(3.0)).SetValue(u"A3", Variant(4.0));
    book.SetActiveSheet(sheet1);
    // The values fill A1, B2, C3 and A3, so A1:C3 has five empty cells left, selected as four
    // areas.
    EXPECT_EQ(Select(Search(IDS_CRIT_EMPTY_CELLS)), 5);
    EXPECT_EQ(SelectionOf(sheet1), u"B1:C1,A2,C2,B3");
    // Every third row over ten rows: rows 1, 3, 6 and 9 of two columns.
    EXPECT_EQ(Select(Search(IDS_CRIT_EVERY_N_ROWS, u"3", u"A1:B10")), 8);
    EXPECT_EQ(SelectionOf(sheet1), u"A1:B1,A3:B3,A6:B6,A9:B9");
    // A step of zero or one that is not a number selects nothing.
    EXPECT_EQ(Select(Search(IDS_CRIT_EVERY_N_ROWS, u"0", u"A1:B10")), -1);
    EXPECT_EQ(Select(Search(IDS_CRIT_EVERY_N_ROWS, u"three", u"A1:B10")), -1);
}

TEST_F(SelectMatchesTest, AllWorksheetsResetsEverySheetAndReturnsToTheActiveOne) {
    // The chart sheet checks that resetting and searching every sheet copes with a sheet that is
    // not a worksheet.
    xlsim::Sheet& chart = book.AddChartSheet(u"Chart1");
    xlsim::Sheet& sheet3 = book.AddSheet(u"Sheet3");
    (void)chart;
    sheet1.SetValue(u"B2", Variant(u"x")).SetValue(u"D5", Variant(u"x"));
    sheet2.SetValue(u"A1", Variant(u"nothing here"));
    sheet3.SetValue(u"C3", Variant(u"x"));
    sheet1.Select(u"A1:D9");
    sheet2.Select(u"E7");
    sheet3.Select(u"F1");
    // Scrolling to row 4 and column 2 makes B4 the top-left visible cell, which becomes Sheet2's
    // reset selection.
    book.window.scrollRow = 4;
    book.window.scrollColumn = 2;
    book.SetActiveSheet(sheet2);
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"x");
    params.within = WithinWorkbook;
    // Sheet1 has two matches and Sheet3 has one, so the count is 3. Sheet1's earlier A1:D9 is
    // replaced, and Sheet2 is active again at the end.
    EXPECT_EQ(Select(params), 3);
    EXPECT_EQ(SelectionOf(sheet1), u"B2,D5");
    EXPECT_EQ(SelectionOf(sheet2), u"B4");  // the top-left visible cell
    EXPECT_EQ(SelectionOf(sheet3), u"C3");
    EXPECT_EQ(excel.ActiveSheet(), &sheet2);
    EXPECT_EQ(SheetName(first), u"Sheet1");
}

TEST_F(SelectMatchesTest, RowsOnDifferentSheetsAreTakenOnEach) {
    sheet1.SetValue(u"A2", Variant(u"x"));
    sheet2.SetValue(u"B2", Variant(u"x")).SetValue(u"C2", Variant(u"x"));
    book.SetActiveSheet(sheet1);
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"x");
    params.within = WithinWorkbook;
    params.selectObject = SelectEntireRows;
    // Row 2 is taken once on each sheet, even though Sheet2 holds two matches in it.
    EXPECT_EQ(Select(params), 2);
    EXPECT_EQ(SelectionOf(sheet1), u"2:2");
    EXPECT_EQ(SelectionOf(sheet2), u"2:2");
}

class CancellingProgress : public IProgressSink {
  public:
    // Cancels once the number of progress posts reaches cancelAfter.
    void PostProgress(int) override { cancelled = ++posts >= cancelAfter; }
    void PostProgressText(int percent, const std::u16string&) override { PostProgress(percent); }
    bool IsCancelled() const override { return cancelled; }
    void Hide() override { hidden = true; }
    // shownAgain becomes true only when Show follows a Hide, which confirms the window was
    // restored.
    void Show() override { shownAgain = hidden; }

    int posts = 0;
    int cancelAfter = 1000;
    bool cancelled = false;
    bool hidden = false;
    bool shownAgain = false;
};

TEST_F(SelectMatchesTest, CancelSelectsWhatWasCollected) {
    sheet1.SetValue(u"A1:A10", Variant(u"x"));
    book.SetActiveSheet(sheet1);
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"x", u"A1:A10");
    CancellingProgress whole;
    // Ten cells never reach the default limit of 1000, so all ten are selected.
    EXPECT_EQ(Select(params, &whole), 10);  // ends at 100 percent
    EXPECT_TRUE(whole.shownAgain);
    // 0 percent on entering the area, 20 at the second cell, which cancels.
    CancellingProgress cancelling;
    cancelling.cancelAfter = 2;
    // Only A1 was collected before the cancel, and without nothingOnCancel it is still selected.
    EXPECT_EQ(Select(params, &cancelling), 1);
    EXPECT_EQ(SelectionOf(sheet1), u"A1");
}

TEST_F(SelectMatchesTest, WithNothingOnCancelACancelledApplyLeavesTheSelection) {
    sheet1.SetValue(u"A1:A10", Variant(u"x"));
    book.SetActiveSheet(sheet1);
    sheet1.Select(u"C3");
    CancellingProgress cancelling;
    cancelling.cancelAfter = 2;
    SelectOptions options;
    options.nothingOnCancel = true;
    // With nothingOnCancel, the same cancel selects nothing and C3 stays selected.
    EXPECT_EQ(Select(Search(IDS_CRIT_CONTAINS, u"x", u"A1:A10"), &cancelling, options), -1);
    EXPECT_EQ(SelectionOf(sheet1), u"C3");
}

TEST_F(SelectMatchesTest, FirstCellOnlyAndExceptFirstCell) {
    sheet1.SetValue(u"A1", Variant(u"a")).SetValue(u"B1", Variant(u"ba"));
    sheet1.SetValue(u"A2", Variant(u"c")).SetValue(u"B3", Variant(u"a"));
    // The comments make A1:B2 a single has-comment candidate for the narrowing cases below.
    sheet1.SetComment(u"A1:B2", u"note");
    book.SetActiveSheet(sheet1);
    struct Case {
        int criterion;
        SelectRange range;
        std::int64_t count;
        std::u16string_view selection;
    };
    const Case cases[] = {
        {IDS_CRIT_CONTAINS, SelectAllMatches, 3, u"A1:B1,B3"},
        {IDS_CRIT_CONTAINS, SelectFirstCellOnly, 1, u"A1"},
        {IDS_CRIT_CONTAINS, SelectExceptFirstCell, 2, u"B1,B3"},
        // A criterion whose candidates are the matches: the first cell of the first range.
        {IDS_CRIT_HAS_COMMENT, SelectFirstCellOnly, 1, u"A1"},
        {IDS_CRIT_HAS_COMMENT, SelectExceptFirstCell, 3, u"A2:B2,B1"},
    };
    for (const Case& c : cases) {
        sheet1.Select(u"D5");
        SelectOptions options;
        options.range = c.range;
        EXPECT_EQ(Select(Search(c.criterion, u"a"), nullptr, options), c.count) << c.range;
        EXPECT_EQ(SelectionOf(sheet1), c.selection) << c.range;
    }
}

TEST_F(SelectMatchesTest, MatchesAreAddedToSubtractedFromOrIntersectedWithTheSelection) {
    sheet1.SetValue(u"A1", Variant(u"a")).SetValue(u"B2", Variant(u"a"));
    sheet1.SetValue(u"C3", Variant(u"a"));
    book.SetActiveSheet(sheet1);
    struct Case {
        SelectionCombine how;
        std::int64_t count;  // -1: no cell left, the selection stays
        std::u16string_view selection;
    };
    // The matches A1, B2 and C3 all lie inside A1:C3. Adding keeps nine cells, subtracting leaves
    // six and intersecting leaves three.
    const Case cases[] = {
        {SelectionCombine::Add, 9, u"A1:C3"},
        {SelectionCombine::Subtract, 6, u"A3:B3,A2,C2,B1:C1"},
        {SelectionCombine::Intersect, 3, u"A1,B2,C3"},
    };
    for (const Case& c : cases) {
        sheet1.Select(u"A1:C3");
        SelectOptions options;
        options.combine = c.how;
        EXPECT_EQ(Select(Search(IDS_CRIT_CONTAINS, u"a"), nullptr, options), c.count);
        EXPECT_EQ(SelectionOf(sheet1), c.selection);
    }
    sheet1.Select(u"B2");
    SelectOptions subtract;
    subtract.combine = SelectionCombine::Subtract;
    // Subtracting B2 from a selection of B2 leaves no cell, so nothing changes and -1 comes back.
    EXPECT_EQ(Select(Search(IDS_CRIT_CONTAINS, u"a"), nullptr, subtract), -1);
    EXPECT_EQ(SelectionOf(sheet1), u"B2");
}

}  // namespace
}  // namespace gridmate
