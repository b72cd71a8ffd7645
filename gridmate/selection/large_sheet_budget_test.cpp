// What Replace All and the Selection Helper's Apply cost against a sheet of 100,000 used cells of
// which 1% match, in calls to Excel: the walk reads blocks, so the calls grow with the matches,
// not with the cells; a change that reads cell by cell again (some 200,000 calls) shows at once.
#include <gtest/gtest.h>

#include <cstdint>

#include "gridmate/search/range_finder.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/criteria_table.h"
#include "gridmate/selection/select_matches.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "testing/read_path.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

constexpr std::int32_t kRows = 10000;
constexpr std::int32_t kColumns = 10;
constexpr std::int64_t kCells = std::int64_t{kRows} * kColumns;
constexpr std::int64_t kMatches = kCells / 100;  // 1% of the cells hold "a needle"
// Replace All: the match's Item, its text, the journal's look at the cell before, the write, and
// the block the walk is in read again after each write (the sheet changed): 23 calls a match.
constexpr std::int64_t kReplaceCallsPerMatch = 24;
// Apply: the match's Item; the union is built in pieces and selected once.
constexpr std::int64_t kSelectCallsPerMatch = 2;

class LargeSheetBudgetTest : public ::testing::Test {
  protected:
    LargeSheetBudgetTest() : sheet_(excel_.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1")) {
        for (std::int32_t r = 1; r <= kRows; ++r) {
            for (std::int32_t c = 1; c <= kColumns; ++c) {
                const bool match = ((r - 1) * kColumns + c) % 100 == 0;
                sheet_.SetCellValue(r, c, Variant(match ? u"a needle" : u"hay"));
            }
        }
        SelectionEngine().SetExcelApplication(excel_.Application());
        WorksheetAccess::Instance().Link(excel_.Application());
        CWriteJournal::Instance().Clear();
    }
    ~LargeSheetBudgetTest() override {
        CWriteJournal::Instance().Clear();
        SelectionEngine().SetExcelApplication(DispatchRef());
        WorksheetAccess::Instance().Unlink();
    }

    static CSearchParams Criterion(int id) {
        CSearchParams params;
        const CriteriaTable table;
        for (int i = 0; i < table.Count(); ++i) {
            if (table.Row(i).id == id) {
                params.criterion = table.Row(i);
            }
        }
        params.lookIn = LookInText;
        params.within = WithinSheet;
        return params;
    }

    static CSearchParams Contains(std::u16string_view text) {
        CSearchParams params = Criterion(IDS_CRIT_CONTAINS);
        params.text1 = std::u16string(text);
        return params;
    }

    const ScopedReadPath blocks_{true};
    xlsim::ExcelSim excel_;
    xlsim::Sheet& sheet_;
};

TEST_F(LargeSheetBudgetTest, ReplaceAllStaysWithinItsCalls) {
    CSearchParams params = Contains(u"needle");
    params.SetReplacement(u"pin");
    CRangeFinder finder(params);
    excel_.ResetCalls();
    ASSERT_EQ(finder.Prepare(true), FindOk);
    ASSERT_EQ(finder.ReplaceAll(), FindOk);
    EXPECT_EQ(finder.WrittenCells(), kMatches);
    EXPECT_EQ(sheet_.CellAt(kRows, kColumns)->value.AsString(), u"a pin");
    const std::int64_t calls = excel_.TotalCalls();
    EXPECT_LE(calls, kMatches * kReplaceCallsPerMatch + 200) << excel_.CallReport();
    RecordProperty("calls", static_cast<int>(calls));
}

TEST_F(LargeSheetBudgetTest, SelectionHelperApplyStaysWithinItsCalls) {
    SelectedMatches result;
    excel_.ResetCalls();
    ASSERT_FALSE(SelectMatches(Contains(u"needle"), nullptr, result));
    EXPECT_EQ(result.count, kMatches);
    const std::int64_t calls = excel_.TotalCalls();
    EXPECT_LE(calls, kMatches * kSelectCallsPerMatch + 200) << excel_.CallReport();
    RecordProperty("calls", static_cast<int>(calls));
}

// Empty cells and cells with a comment are what Excel's SpecialCells answers: the Apply takes its
// areas and selects them, reading no cell of the 100,000 (six calls in all today).
TEST_F(LargeSheetBudgetTest, EmptyCellsAndCommentsCostNoCallPerCell) {
    for (std::int32_t r = 1; r <= kRows; ++r) {
        for (std::int32_t c = 1; c <= kColumns; ++c) {
            const std::int64_t n = std::int64_t{r - 1} * kColumns + c;
            if (n % 100 == 50) {
                sheet_.SetCellValue(r, c, Variant());
            } else if (n % 100 == 0) {
                sheet_.Touch(r, c).comment.emplace().text = u"note";
            }
        }
    }
    for (const int id : {IDS_CRIT_EMPTY_CELLS, IDS_CRIT_HAS_COMMENT}) {
        SelectedMatches result;
        excel_.ResetCalls();
        ASSERT_FALSE(SelectMatches(Criterion(id), nullptr, result)) << id;
        EXPECT_EQ(result.count, kMatches) << id;
        const std::int64_t calls = excel_.TotalCalls();
        EXPECT_LE(calls, 20) << id << "\n" << excel_.CallReport();
    }
}

}  // namespace
}  // namespace gridmate
