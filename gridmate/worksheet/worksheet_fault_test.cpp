// Fails each Excel call of an operation in turn: the operation must give its empty result,
// must not crash, and must not write anywhere.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

struct World : TwoSheetWorkbook {
    World() {
        sheet1.SetValue(u"B2", Variant(u"keep me"));
        sheet2.SetValue(u"B2", Variant(0.5)).SetNumberFormat(u"B2", u"0.00%");
        sheet2.SetValue(u"A1", Variant(1.0)).SetValue(u"C3", Variant(u"x"));
        access.Link(excel.Application());
    }

    // Everything stored in every sheet, to see stray writes.
    std::string Snapshot() const {
        std::string out;
        for (const auto& sheet : book.sheets) {
            out += U16ToAscii(sheet->name) + ":";
            for (const auto& [key, cell] : sheet->cells) {
                out += std::to_string(key) + "=" +
                       std::to_string(static_cast<int>(cell.value.kind())) +
                       U16ToAscii(cell.value.AsString()) + std::to_string(cell.value.AsDouble()) +
                       U16ToAscii(cell.formula) + U16ToAscii(cell.numberFormat) + ";";
            }
        }
        return out;
    }

    WorksheetAccess access;
};

// Runs op once to count its calls, then once per call with that call failing. op returns true
// when it gave its empty result.
void FailEachCall(const char* name, const std::function<bool(World&)>& op) {
    std::int64_t calls = 0;
    {
        World world;
        ASSERT_FALSE(op(world)) << name << " gives its result without faults";
        calls = world.excel.TotalCalls();
        ASSERT_GT(calls, 0) << name;
    }
    for (std::int64_t n = 1; n <= calls; ++n) {
        World world;
        const std::string before = world.Snapshot();
        world.excel.FailNthCall(n);
        EXPECT_TRUE(op(world)) << name << ": call " << n << " of " << calls << " failed";
        EXPECT_EQ(world.Snapshot(), before) << name << ": stray write with call " << n << " failed";
    }
}

TEST(WorksheetFaultTest, ValueTextGivesEmptyText) {
    FailEachCall("ValueText", [](World& w) {
        return w.access.ValueText(w.excel.RangeObject(w.sheet2, u"B2")).empty();
    });
}

TEST(WorksheetFaultTest, FindRangeGivesNoRange) {
    FailEachCall("FindRange with a book",
                 [](World& w) { return !w.access.FindRange(u"A1:C3", u"Sheet2", u"Book1.xlsx"); });
    FailEachCall("FindRange of one cell",
                 [](World& w) { return !w.access.FindRange(u"$B$2", u"Sheet2", u""); });
}

TEST(WorksheetFaultTest, FindRangeOfSeveralPartsLeavesOutAPartItCannotRead) {
    // A part Excel cannot give is left out like a part that is not found; failing lookups of the
    // book or sheet, or a failing Union, still give no range.
    FailEachCall("FindRange of two parts", [](World& w) {
        const DispatchRef r = w.access.FindRange(u"A1,C3", u"Sheet2", u"Book1.xlsx");
        if (!r) {
            return true;
        }
        if (w.excel.Calls(xlsim::ObjectKind::Application, excel::application::kUnion) > 0) {
            return false;
        }
        const Variant address = r.Get(excel::range::kAddress).value;
        EXPECT_TRUE(address == Variant(u"$A$1") || address == Variant(u"$C$3"))
            << U16ToAscii(address.AsString());
        EXPECT_EQ(w.access.SheetNameOf(r), u"Sheet2");
        return true;
    });
}

// In a window of frozen panes, a failing call never places a cell through the wrong pane: the
// rectangle is right or not ok.
TEST(WorksheetFaultTest, CellScreenRectInPanesIsRightOrNotOk) {
    const auto place = [](World& w) {
        w.book.SetActiveSheet(w.sheet2);
        w.book.window.FreezePanes(2, 1);
        w.book.window.scrollRow = 40;
        return w.access.CellScreenRect(w.excel.RangeObject(w.sheet2, u"A1"));
    };
    World world;
    const ScreenRect right = place(world);
    ASSERT_TRUE(right.ok);
    FailEachCall("CellScreenRect", [&](World& w) {
        const ScreenRect r = place(w);
        if (r.ok) {
            EXPECT_EQ(r.x, right.x);
            EXPECT_EQ(r.y, right.y);
        }
        return !r.ok;
    });
}

TEST(WorksheetFaultTest, WriteCellTextWritesNothing) {
    for (const char16_t* text : {u"hello", u"=A1*2", u""}) {
        FailEachCall(U16ToAscii(text).c_str(), [text](World& w) {
            const bool written = w.access.WriteCellText(u"B2", u"Sheet2", text);
            if (written) {
                // Without faults the write lands on Sheet2 only.
                EXPECT_EQ(
                    U16ToAscii(
                        w.excel.FindWorkbook(u"Book1.xlsx")->sheets[0]->ValueAt(u"B2").AsString()),
                    "keep me");
            }
            return !written;
        });
    }
}

}  // namespace
}  // namespace gridmate
