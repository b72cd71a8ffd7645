// Fails each Excel call of a journal action, and of its Undo, in turn: what the journal keeps must
// give back exactly what was written, nothing more, and a failed Undo must leave the rest
// undoable.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

struct World : TwoSheetWorkbook {
    World() {
        sheet1.SetValue(u"A1", Variant(u"00123"))
            .SetValue(u"A2", Variant(7.0))
            .SetNumberFormat(u"A2", u"0.00")
            .SetFormula(u"A3", u"=A2*2")
            .SetValue(u"A4", Variant(45292.0))
            .SetNumberFormat(u"A4", u"m/d/yyyy");
        access.Link(excel.Application());
    }

    // The action under test: four cells of different kinds get texts that Excel reads as a
    // percentage, a text, a formula and an empty cell.
    void Act() {
        JournalAction action(journal, u"Text");
        journal.WriteCell(u"A1", u"Sheet1", u"12%");
        journal.WriteCell(u"A2", u"Sheet1", u"words");
        journal.WriteCell(u"A3", u"Sheet1", u"=A2+1");
        journal.WriteCell(u"A4", u"Sheet1", u"");
    }

    std::string Snapshot() const {
        std::string out;
        for (const auto& [key, cell] : sheet1.cells) {
            out += std::to_string(key) + "=" + std::to_string(static_cast<int>(cell.value.kind())) +
                   U16ToAscii(cell.value.AsString()) + std::to_string(cell.value.AsDouble()) +
                   U16ToAscii(cell.formula) + "/" + U16ToAscii(cell.numberFormat) + ";";
        }
        return out;
    }

    // The cells of Sheet1 whose content or format differs between two snapshots' worlds.
    static int CellsChanged(const xlsim::Sheet& a, const xlsim::Sheet& b) {
        int changed = 0;
        for (std::int32_t row = 1; row <= 4; ++row) {
            const xlsim::Cell* x = a.CellAt(row, 1);
            const xlsim::Cell* y = b.CellAt(row, 1);
            const bool same =
                (!x && !y) || (x && y && x->value == y->value && x->formula == y->formula &&
                               x->numberFormat == y->numberFormat);
            changed += same ? 0 : 1;
        }
        return changed;
    }

    WorksheetAccess access;
    CWriteJournal journal{access};
};

std::int64_t CallsOf(const std::function<void(World&)>& prepare,
                     const std::function<void(World&)>& op) {
    World world;
    prepare(world);
    world.excel.ResetCalls();
    op(world);
    return world.excel.TotalCalls();
}

TEST(WriteJournalFaultTest, AFailedWriteLeavesAnEntryForWhatWasWritten) {
    World clean;
    const std::string original = clean.Snapshot();
    const std::int64_t calls = CallsOf([](World&) {}, [](World& w) { w.Act(); });
    ASSERT_GT(calls, 8);
    for (std::int64_t n = 1; n <= calls; ++n) {
        World w;
        w.excel.FailNthCall(n);
        w.Act();
        w.excel.ClearFaults();
        const int changed = World::CellsChanged(clean.sheet1, w.sheet1);
        if (changed == 0) {
            EXPECT_FALSE(w.journal.CanUndo()) << "call " << n;
            continue;
        }
        const JournalResult undone = w.journal.Undo();
        EXPECT_FALSE(undone.failed) << "call " << n;
        EXPECT_EQ(undone.restored, changed) << "call " << n;
        EXPECT_EQ(undone.skipped, 0) << "call " << n;
        EXPECT_EQ(w.Snapshot(), original) << "call " << n << " of " << calls << " failed";
    }
}

TEST(WriteJournalFaultTest, AFailedUndoKeepsTheRestUndoable) {
    World clean;
    const std::string original = clean.Snapshot();
    World acted;
    acted.Act();
    const std::string written = acted.Snapshot();
    const std::int64_t calls =
        CallsOf([](World& w) { w.Act(); }, [](World& w) { w.journal.Undo(); });
    ASSERT_GT(calls, 8);
    for (std::int64_t n = 1; n <= calls; ++n) {
        World w;
        w.Act();
        w.excel.FailNthCall(n);
        const JournalResult first = w.journal.Undo();
        w.excel.ClearFaults();
        std::int64_t restored = first.restored;
        if (first.failed) {
            // What was not reached is still there to undo.
            ASSERT_TRUE(w.journal.CanUndo()) << "call " << n;
            const JournalResult rest = w.journal.Undo();
            EXPECT_FALSE(rest.failed) << "call " << n;
            restored += rest.restored;
        }
        EXPECT_EQ(restored, 4) << "call " << n;
        EXPECT_EQ(w.Snapshot(), original) << "call " << n << " of " << calls << " failed";
        EXPECT_FALSE(w.journal.CanUndo()) << "call " << n;
        while (w.journal.Redo().applied) {
        }
        EXPECT_EQ(w.Snapshot(), written) << "redo after call " << n << " failed";
    }
}

}  // namespace
}  // namespace gridmate
