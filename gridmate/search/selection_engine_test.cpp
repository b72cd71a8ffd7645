/*
 * Tests the selection engine against a simulated Excel workbook of two sheets. The fixture links
 * both the engine and the WorksheetAccess singleton to the simulator's application, and unlinks
 * WorksheetAccess on teardown. The tests cover the current selection, the order and limit of
 * collected cells, and the rollback on each failing automation call. They also cover target cells
 * split by kind, batched unions with progress and cancel, and the per-cell text lists.
 */
#include "gridmate/search/selection_engine.h"

#include <gtest/gtest.h>

#include <functional>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;
using xlsim::ObjectKind;

std::u16string AddressOf(const DispatchRef& range) {
    // Reads the range's Address property directly, with no check that the call succeeded.
    return range.Get(xl::range::kAddress).value.AsString();
}

class SelectionEngineTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    SelectionEngineTest() {
        engine.SetExcelApplication(excel.Application());
        // CellsOfTarget and the text lists reach Excel through the WorksheetAccess singleton, so
        // it is linked to the same simulated application.
        WorksheetAccess::Instance().Link(excel.Application());
    }
    // Unlinking undoes the link, so the next test's fixture links its own application.
    ~SelectionEngineTest() override { WorksheetAccess::Instance().Unlink(); }

    DispatchRef Range(std::u16string_view address) { return excel.RangeObject(sheet1, address); }

    std::vector<std::u16string> Addresses(const std::vector<DispatchRef>& cells) {
        return engine.AddressTexts(cells);
    }

    CSelectionEngine engine;
};

TEST_F(SelectionEngineTest, CurrentSelection) {
    sheet1.Select(u"B2:C3,E5");
    DispatchRef selection;
    ASSERT_TRUE(engine.CurrentSelection(selection));
    EXPECT_EQ(AddressOf(selection), u"$B$2:$C$3,$E$5");
    // Without an application the call fails, and the out-parameter is emptied rather than left
    // holding the old selection.
    engine.SetExcelApplication(DispatchRef());
    EXPECT_FALSE(engine.CurrentSelection(selection));
    EXPECT_FALSE(selection);
}

TEST_F(SelectionEngineTest, ASelectedShapeIsNoSelectionToSearch) {
    sheet1.AddShape(u"Picture 1", u"B2:D6").SelectShape(u"Picture 1");
    DispatchRef selection;
    EXPECT_FALSE(engine.CurrentSelection(selection));
    EXPECT_FALSE(selection);
    // WorksheetAccess agrees that a selected shape gives no range.
    EXPECT_FALSE(WorksheetAccess::Instance().SelectedRange());
    // Cells selected again are a range again.
    sheet1.Select(u"C3");
    ASSERT_TRUE(engine.CurrentSelection(selection));
    EXPECT_EQ(AddressOf(selection), u"$C$3");
}

TEST_F(SelectionEngineTest, HasSeveralCells) {
    EXPECT_FALSE(engine.HasSeveralCells(Range(u"A1")));
    EXPECT_TRUE(engine.HasSeveralCells(Range(u"A1:A2")));
    EXPECT_TRUE(engine.HasSeveralCells(Range(u"A1,C3")));
    EXPECT_FALSE(engine.HasSeveralCells(DispatchRef()));
}

TEST_F(SelectionEngineTest, CollectCellsAreaByAreaRowByRow) {
    std::vector<DispatchRef> cells;
    // Two areas: A1:B2 row by row, then D1. A limit of 0 means no limit.
    EXPECT_EQ(engine.CollectCells(Range(u"A1:B2,D1"), 0, cells), 5);
    EXPECT_EQ(Addresses(cells),
              (std::vector<std::u16string>{u"$A$1", u"$B$1", u"$A$2", u"$B$2", u"$D$1"}));
}

TEST_F(SelectionEngineTest, CollectCellsStopsAtTheLimit) {
    std::vector<DispatchRef> cells;
    EXPECT_EQ(engine.CollectCells(Range(u"A1:A3"), 2, cells), 2);
    EXPECT_EQ(Addresses(cells), (std::vector<std::u16string>{u"$A$1", u"$A$2"}));
    // The limit counts the whole list, also what was there before.
    EXPECT_EQ(engine.CollectCells(Range(u"C1:C3"), 3, cells), 3);
    EXPECT_EQ(Addresses(cells).back(), u"$C$1");
}

TEST_F(SelectionEngineTest, CollectCellsFailingEachCallAddsNothing) {
    // Counts the automation calls of a clean run, then fails each of them in turn, so every call
    // is checked for the rollback to an empty list and 0.
    std::int64_t calls = 0;
    {
        std::vector<DispatchRef> cells;
        excel.ResetCalls();
        ASSERT_EQ(engine.CollectCells(Range(u"A1:B2,D4"), 0, cells), 5);
        calls = excel.TotalCalls();
    }
    for (std::int64_t n = 1; n <= calls; ++n) {
        std::vector<DispatchRef> cells;
        excel.ResetCalls();
        // The range argument is built after the reset, so the calls that build it are counted and
        // failed too.
        excel.FailNthCall(n);
        EXPECT_EQ(engine.CollectCells(Range(u"A1:B2,D4"), 0, cells), 0) << "call " << n;
        EXPECT_TRUE(cells.empty()) << "call " << n;
    }
}

TEST_F(SelectionEngineTest, CellsOfTargetByKind) {
    sheet2.SetFormula(u"B1", u"=1", Variant(1.0))
        .SetValue(u"A1", Variant(u"a"))
        .SetValue(u"A2", Variant(2.0));  // used range A1:B2, B2 blank
    struct Case {
        bool blanks, constants, formulas;
        std::vector<std::u16string> addresses;
    };
    // Each case sets the three flags. The first case shows the order of formulas, then constants,
    // then blanks.
    const Case cases[] = {
        {true, true, true, {u"$B$1", u"$A$1", u"$A$2", u"$B$2"}},
        {false, true, false, {u"$A$1", u"$A$2"}},
        {true, false, false, {u"$B$2"}},
        {false, false, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<DispatchRef> cells;
        engine.CellsOfTarget(u"A1:B2", u"Sheet2", u"", 2000, c.blanks, c.constants, c.formulas,
                             cells);
        EXPECT_EQ(Addresses(cells), c.addresses);
    }
    std::vector<DispatchRef> single;
    // A lone cell bypasses the split by kind and is returned as it is.
    EXPECT_EQ(engine.CellsOfTarget(u"C9", u"Sheet2", u"", 2000, true, true, true, single), 1);
    EXPECT_EQ(Addresses(single), std::vector<std::u16string>{u"$C$9"});
    std::vector<DispatchRef> none;
    // Neither cell of D5:D6 holds a constant or a formula, and blanks are not asked for, so
    // nothing is returned.
    EXPECT_EQ(engine.CellsOfTarget(u"D5:D6", u"Sheet2", u"", 2000, false, true, true, none), 0);
}

TEST_F(SelectionEngineTest, UniteRangesInBatchesOfThirty) {
    struct Case {
        int ranges;
        std::int64_t unionCalls;
    };
    // The expected counts fit a first Union of up to 30 ranges, with each later call adding up to
    // 29 ranges to the running result: 31 and 59 ranges need 2 calls, 60 need 3.
    for (const Case& c :
         {Case{1, 0}, Case{2, 1}, Case{30, 1}, Case{31, 2}, Case{59, 2}, Case{60, 3}}) {
        std::vector<DispatchRef> list;
        for (int i = 0; i < c.ranges; ++i) {
            // Every other row, so no two cells join into one area.
            list.push_back(excel.RangeObject(sheet1, u"A" + AsciiToU16(std::to_string(2 * i + 1))));
        }
        excel.ResetCalls();
        DispatchRef united;
        ASSERT_TRUE(engine.UniteRanges(list, united)) << c.ranges;
        EXPECT_EQ(excel.Calls(ObjectKind::Application, xl::application::kUnion), c.unionCalls)
            << c.ranges;
        // The cell count and the area count both equal the number of ranges, so no range was lost
        // and none merged into another.
        EXPECT_EQ(united.Get(xl::range::kCount).value, Variant(c.ranges));
        EXPECT_EQ(united.Get(xl::range::kAreas).Object().Get(xl::collection::kCount).value,
                  Variant(c.ranges));
    }
    DispatchRef united;
    EXPECT_FALSE(engine.UniteRanges({}, united));
}

TEST_F(SelectionEngineTest, UniteRangesFailsWhenUnionFails) {
    // Thirty-one ranges force a second Union call, whose last range is on the other sheet.
    std::vector<DispatchRef> list(31, Range(u"A1"));
    list[30] = excel.RangeObject(sheet2, u"A1");  // Union refuses ranges of two sheets
    DispatchRef united;
    EXPECT_FALSE(engine.UniteRanges(list, united));
}

class RecordingProgress : public IProgressSink {
  public:
    struct Log {
        bool started = false;
        std::vector<int> posts;
        int cancelAfter = -1;  // posts before Cancel is pressed
    };
    explicit RecordingProgress(Log& log) : log_(log) {}
    void Start() override { log_.started = true; }
    void PostProgress(int percent) override { log_.posts.push_back(percent); }
    void PostProgressText(int percent, const std::u16string&) override { PostProgress(percent); }
    // Cancel reads as pressed once more posts than cancelAfter have arrived. A value of -1 never
    // cancels.
    bool IsCancelled() const override {
        return log_.cancelAfter >= 0 && static_cast<int>(log_.posts.size()) > log_.cancelAfter;
    }

  private:
    Log& log_;
};

TEST_F(SelectionEngineTest, LargeUnionsReportProgressAndStopOnCancel) {
    RecordingProgress::Log log;
    // Each union makes its sink through the factory, and every sink records into the same log.
    engine.SetProgressFactory([&log] { return std::make_unique<RecordingProgress>(log); });
    std::vector<DispatchRef> list;
    for (int i = 0; i < 1001; ++i) {
        list.push_back(excel.RangeObject(sheet1, u"B" + AsciiToU16(std::to_string(2 * i + 1))));
    }
    DispatchRef united;
    ASSERT_TRUE(engine.UniteRanges(list, united));
    EXPECT_TRUE(log.started);           // more than 1000 ranges
    EXPECT_EQ(log.posts.size(), 100u);  // each whole percentage once, 0 to 99
    EXPECT_EQ(united.Get(xl::range::kCount).value, Variant(1001));

    RecordingProgress::Log cancelled;
    cancelled.cancelAfter = 10;
    engine.SetProgressFactory(
        [&cancelled] { return std::make_unique<RecordingProgress>(cancelled); });
    // A hundred ranges are too few to start the sink, yet cancel is still checked during the
    // union.
    list.resize(100);
    ASSERT_TRUE(engine.UniteRanges(list, united));
    EXPECT_FALSE(cancelled.started);
    // Cancelled after the 11th post (range 11): ranges 0 to 11 are united.
    EXPECT_EQ(united.Get(xl::range::kCount).value, Variant(12));
}

TEST_F(SelectionEngineTest, TextLists) {
    sheet1.SetValue(u"A1", Variant(0.25))
        .SetNumberFormat(u"A1", u"0%")
        .SetFormula(u"A2", u"=A1*2", Variant(0.5));
    // An empty reference sits among the cells to show that each list keeps one entry per cell,
    // except the address list.
    std::vector<DispatchRef> cells{Range(u"A1"), Range(u"A2"), DispatchRef(), Range(u"A3")};
    EXPECT_EQ(engine.FormulaTexts(cells), (std::vector<std::u16string>{u"", u"=A1*2", u"", u""}));
    EXPECT_EQ(engine.DisplayedTexts(cells),
              (std::vector<std::u16string>{u"25%", u"0.5", u"", u""}));
    EXPECT_EQ(engine.ValueTexts(cells), (std::vector<std::u16string>{u"25%", u"0.5", u"", u""}));
    EXPECT_EQ(engine.AddressTexts(cells), (std::vector<std::u16string>{u"$A$1", u"$A$2", u"$A$3"}));
}

TEST_F(SelectionEngineTest, GlobalEngineIsOneObject) {
    // SelectionEngine returns the same object on every call.
    EXPECT_EQ(&SelectionEngine(), &SelectionEngine());
}

}  // namespace
}  // namespace gridmate
