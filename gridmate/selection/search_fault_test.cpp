// Fails each Excel call of a Find, a ReplaceAll and a SelectMatches in turn: nothing may crash or
// throw, and no cell may change except by a replacement that completed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "gridmate/selection/select_matches.h"
#include "testing/finder_fixture.h"

namespace gridmate {
namespace {

// The fixture fills Sheet1 with text, a number, a formula and a comment, and fills Sheet2 with
// text. This gives value, formula, comment and workbook-wide searches something to find.
class RangeFinderFaultTest : public FinderFixture {
  protected:
    RangeFinderFaultTest() {
        sheet1.SetValue(u"A1", Variant(u"a")).SetValue(u"A2", Variant(u"aa"));
        sheet1.SetValue(u"B1", Variant(u"x")).SetValue(u"B2", Variant(1.5));
        sheet1.SetFormula(u"C1", u"=\"ba\"", Variant(u"ba")).SetComment(u"C2", u"a note");
        sheet2.SetValue(u"B3", Variant(u"tea")).SetValue(u"D4", Variant(u"sea"));
        book.SetActiveSheet(sheet1);
        sheet1.Select(u"A1");
    }

    // Every cell's content on every sheet, by sheet name and cell key.
    std::map<std::u16string, std::u16string> Contents() const {
        std::map<std::u16string, std::u16string> out;
        for (const auto& sheet : book.sheets) {
            for (const auto& [key, cell] : sheet->cells) {
                // The key text joins the formula, the value as text and as a number, and the
                // comment. A change to any of these makes two snapshots differ.
                std::u16string text = cell.formula + u"|" + cell.value.AsString() + u"|" +
                                      AsciiToU16(std::to_string(cell.value.AsDouble()));
                if (cell.comment) {
                    text += u"|" + cell.comment->text;
                }
                // Cells are keyed by sheet name plus their numeric key, so equal keys on different
                // sheets stay apart.
                out[sheet->name + u"!" + AsciiToU16(std::to_string(key))] = text;
            }
        }
        return out;
    }

    // Runs the operation with the Nth call failing, for every N until a run makes no failure.
    void FailEachCall(const std::function<void()>& operation,
                      const std::function<void(std::int64_t)>& check) {
        // Restore needs an earlier Save. Without one, saved_ is empty and only Sheet1 is
        // reactivated, so runs would build on each other's changes.
        Restore();
        const std::int64_t before = excel.TotalCalls();
        operation();
        // The clean run counts the Excel calls the operation makes. More than ten are required, so
        // the fault loop has real work to break.
        const std::int64_t calls = excel.TotalCalls() - before;
        ASSERT_GT(calls, 10);
        // Zero marks the clean run in the check's messages.
        check(0);
        // Each run starts from the saved cells and makes exactly one call fail, from the first
        // call up to the last one counted.
        for (std::int64_t n = 1; n <= calls; ++n) {
            Restore();
            excel.FailNthCall(n);
            EXPECT_NO_THROW(operation()) << "call " << n;
            // Faults are cleared before checking, so a later Restore or run is not hit by this
            // run's fault.
            excel.ClearFaults();
            check(n);
        }
    }

    void ExpectOnlyCompletedReplacements(const CSearchParams& params);

    void Restore() {
        for (const auto& [name, sheet] : saved_) {
            book.FindSheet(name)->cells = sheet;
        }
        book.SetActiveSheet(sheet1);
    }

    void Save() {
        for (const auto& sheet : book.sheets) {
            saved_[sheet->name] = sheet->cells;
        }
    }

    std::map<std::u16string, std::map<std::uint64_t, xlsim::Cell>> saved_;
};

TEST_F(RangeFinderFaultTest, FindChangesNothing) {
    Save();
    const auto original = Contents();
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a");
    params.within = WithinWorkbook;
    FailEachCall(
        [&] {
            CRangeFinder finder(params);
            finder.Prepare(true);
            RangeDataPtr match;
            // Walks forward and then backward until FindNext stops reporting a match, so both
            // directions meet each failing call.
            while (finder.FindNext(true, match) == FindFound) {
            }
            while (finder.FindNext(false, match) == FindFound) {
            }
        },
        [&](std::int64_t n) { EXPECT_EQ(Contents(), original) << "call " << n; });
}

// Runs a ReplaceAll without faults to learn what each cell holds once replaced, then with each
// call failing: every cell holds either its old content or its replaced one.
void RangeFinderFaultTest::ExpectOnlyCompletedReplacements(const CSearchParams& params) {
    // Saving before the clean run lets FailEachCall's Restore undo that run's replacements before
    // each faulty run.
    Save();
    const auto original = Contents();
    auto replaceAll = [&] {
        CRangeFinder finder(params);
        if (finder.Prepare(true) == FindOk) {
            finder.ReplaceAll();
        }
    };
    replaceAll();
    const auto done = Contents();
    // The replacement must change something, or the check below would pass trivially.
    ASSERT_NE(done, original);
    FailEachCall(replaceAll, [&](std::int64_t n) {
        for (const auto& [where, text] : Contents()) {
            // A cell absent from the original, such as one filled by the empty-cells replacement,
            // must hold exactly its replaced content.
            const auto was = original.find(where);
            EXPECT_TRUE((was != original.end() && text == was->second) || text == done.at(where))
                << "call " << n << " " << U16ToAscii(where) << " " << U16ToAscii(text);
        }
    });
}

TEST_F(RangeFinderFaultTest, ReplaceAllOnlyCompletesReplacements) {
    CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a");
    params.within = WithinWorkbook;
    params.SetReplacement(u"b");
    ExpectOnlyCompletedReplacements(params);
}

TEST_F(RangeFinderFaultTest, ReplaceOnEmptyCellsOnlyFillsEmptyCells) {
    // The empty-cells criterion writes into cells that held nothing, so this checks that only
    // completed fills appear.
    CSearchParams params = Search(IDS_CRIT_EMPTY_CELLS);
    params.SetReplacement(u"z");
    ExpectOnlyCompletedReplacements(params);
}

TEST_F(RangeFinderFaultTest, ReplaceUnderValueAndCommentsOnlyCompletesReplacements) {
    for (LookIn lookIn : {LookInValue, LookInComments}) {
        CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a", u"", lookIn);
        params.SetReplacement(u"o");
        ExpectOnlyCompletedReplacements(params);
        // ExpectOnlyCompletedReplacements ends after a faulty run. Restoring brings back the
        // starting cells, so the next look-in mode saves and compares against those rather than a
        // half-replaced sheet.
        Restore();
    }
}

TEST_F(RangeFinderFaultTest, SelectMatchesChangesNoCell) {
    Save();
    const auto original = Contents();
    // Entire rows go through a separate expansion of the matches, so both shapes are run under
    // faults.
    for (SelectionShape shape : {SelectCells, SelectEntireRows}) {
        CSearchParams params = Search(IDS_CRIT_CONTAINS, u"a");
        params.within = WithinWorkbook;
        params.selectObject = shape;
        FailEachCall(
            [&] {
                SelectedMatches result;
                SelectMatches(params, nullptr, result);
            },
            [&](std::int64_t n) { EXPECT_EQ(Contents(), original) << "call " << n; });
    }
}

}  // namespace
}  // namespace gridmate
