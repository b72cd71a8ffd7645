#include "xlsim/excel_sim.h"

#include <gtest/gtest.h>

#include "gridmate/core/automation/excel_dispids.h"
#include "testing/workbook_fixture.h"

namespace xlsim {
namespace {

namespace xl = gridmate::excel;
using gridmate::DispatchRef;
using gridmate::Variant;

class ExcelSimTest : public ::testing::Test, public gridmate::TwoSheetWorkbook {
  protected:
    ExcelSimTest() : app(excel.Application()) {}

    DispatchRef Range(std::u16string_view address, Sheet* sheet = nullptr) {
        return excel.RangeObject(sheet ? *sheet : sheet1, address);
    }
    static std::u16string Address(const DispatchRef& r) {
        return r.Get(xl::range::kAddress).value.AsString();
    }

    DispatchRef app;
};

TEST_F(ExcelSimTest, AddressStylesAndExternal) {
    DispatchRef r = Range(u"B5:C6");
    struct Case {
        std::vector<Variant> args;
        const char16_t* text;
    };
    const Case cases[] = {
        {{}, u"$B$5:$C$6"},
        {{Variant(false), Variant(false)}, u"B5:C6"},
        {{Variant(true), Variant(true), Variant(xl::reference_style::kR1C1)}, u"R5C2:R6C3"},
        {{Variant(true), Variant(true), Variant(1), Variant(true)},
         u"[Book1.xlsx]Sheet1!$B$5:$C$6"},
    };
    for (const Case& c : cases) {
        auto result = r.Invoke(xl::range::kAddress, gridmate::InvokeKind::PropertyGet, c.args);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value.AsString(), c.text);
    }
    EXPECT_FALSE(r.Get(xl::range::kAddress, {Variant(true), Variant(true), Variant(7)}).ok());
}

TEST_F(ExcelSimTest, ItemIsRelativeToTheFirstCellAndMayLeaveTheRange) {
    DispatchRef r = Range(u"B2:C3");
    EXPECT_EQ(Address(r.Get(xl::range::kItem, {Variant(1), Variant(1)}).Object()), u"$B$2");
    EXPECT_EQ(Address(r.Get(xl::range::kItem, {Variant(5), Variant(4)}).Object()), u"$E$6");
    EXPECT_EQ(Address(r.Get(xl::range::kItem, {Variant(3)}).Object()), u"$B$3");
    EXPECT_EQ(Address(r.Get(xl::range::kItem, {Variant(0), Variant(0)}).Object()), u"$A$1");
    EXPECT_FALSE(r.Get(xl::range::kItem, {Variant(-1), Variant(1)}).ok());
    DispatchRef rows = r.Get(xl::range::kRows).Object();
    EXPECT_EQ(rows.Get(xl::range::kCount).value, Variant(2));
    EXPECT_EQ(Address(rows.Get(xl::range::kItem, {Variant(2)}).Object()), u"$B$3:$C$3");
    DispatchRef columns = r.Get(xl::range::kColumns).Object();
    EXPECT_EQ(Address(columns.Get(xl::range::kItem, {Variant(2)}).Object()), u"$C$2:$C$3");
}

TEST_F(ExcelSimTest, CountIsThirtyTwoBit) {
    EXPECT_EQ(Range(u"A1:B2,D4").Get(xl::range::kCount).value, Variant(5));
    DispatchRef cells = excel.SheetObject(sheet1).Get(xl::worksheet::kCells).Object();
    EXPECT_EQ(cells.Get(xl::range::kCount).status, gridmate::hr::kOverflow);
}

TEST_F(ExcelSimTest, UnionJoinsAreasAndRefusesOtherSheets) {
    auto u = app.Call(xl::application::kUnion,
                      {Variant(Range(u"A1")), Variant(Range(u"C3")), Variant::Missing()});
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(Address(u.Object()), u"$A$1,$C$3");
    DispatchRef areas = u.Object().Get(xl::range::kAreas).Object();
    EXPECT_EQ(areas.Get(xl::collection::kCount).value, Variant(2));
    EXPECT_EQ(Address(areas.Get(xl::collection::kItem, {Variant(2)}).Object()), u"$C$3");

    auto adjacent =
        app.Call(xl::application::kUnion, {Variant(Range(u"A1")), Variant(Range(u"A2"))});
    EXPECT_EQ(Address(adjacent.Object()), u"$A$1:$A$2");
    auto crossSheet =
        app.Call(xl::application::kUnion, {Variant(Range(u"A1")), Variant(Range(u"A1", &sheet2))});
    EXPECT_FALSE(crossSheet.ok());
    EXPECT_FALSE(app.Call(xl::application::kUnion, {Variant(Range(u"A1"))}).ok());
}

// Union keeps the areas it is given: overlapping, contained and repeated areas stay, and Count
// counts a cell once per area that holds it. SpecialCells gives each cell it finds once.
TEST_F(ExcelSimTest, UnionKeepsOverlappingAreasAndCountsTheirCellsTwice) {
    struct Case {
        const char16_t* first;
        const char16_t* second;
        const char16_t* address;
        std::int32_t count;
    };
    const Case cases[] = {
        {u"A1:B2", u"B2:C3", u"$A$1:$B$2,$B$2:$C$3", 8},
        {u"A1:C3", u"B2", u"$A$1:$C$3,$B$2", 10},
        {u"B2", u"B2", u"$B$2,$B$2", 2},
    };
    for (const Case& c : cases) {
        const DispatchRef u =
            app.Call(xl::application::kUnion, {Variant(Range(c.first)), Variant(Range(c.second))})
                .Object();
        EXPECT_EQ(Address(u), c.address);
        EXPECT_EQ(u.Get(xl::range::kCount).value, Variant(c.count)) << c.count;
    }
    sheet1.SetValue(u"B2", Variant(u"x"));
    const DispatchRef overlap =
        app.Call(xl::application::kUnion, {Variant(Range(u"A1:B2")), Variant(Range(u"B2:C3"))})
            .Object();
    EXPECT_EQ(
        Address(
            overlap.Call(xl::range::kSpecialCells, {Variant(xl::cell_type::kConstants)}).Object()),
        u"$B$2");
}

TEST_F(ExcelSimTest, SpecialCellsFiltersAndFailsWhenNothingIsFound) {
    sheet1.SetValue(u"A1", Variant(1.0))
        .SetValue(u"A2", Variant(u"x"))
        .SetValue(u"B1", Variant(true))
        .SetFormula(u"B2", u"=A1", Variant(1.0))
        .SetComment(u"C3", u"note");
    DispatchRef used = Range(u"A1:C3");
    auto special = [&](std::int32_t type, std::int32_t value) {
        return used.Call(xl::range::kSpecialCells, {Variant(type), Variant(value)});
    };
    EXPECT_EQ(Address(special(xl::cell_type::kConstants, xl::cell_value::kAll).Object()),
              u"$A$1:$B$1,$A$2");
    EXPECT_EQ(Address(special(xl::cell_type::kConstants, xl::cell_value::kLogical).Object()),
              u"$B$1");
    EXPECT_EQ(Address(special(xl::cell_type::kFormulas, xl::cell_value::kAll).Object()), u"$B$2");
    EXPECT_EQ(Address(special(xl::cell_type::kBlanks, xl::cell_value::kAll).Object()),
              u"$C$1:$C$2,$A$3:$C$3");
    EXPECT_EQ(Address(special(xl::cell_type::kComments, xl::cell_value::kAll).Object()), u"$C$3");
    auto none = special(xl::cell_type::kFormulas, xl::cell_value::kErrors);
    EXPECT_EQ(none.status, gridmate::hr::kExcelError);

    // A single cell stands for the whole used range.
    EXPECT_EQ(Address(Range(u"Z99")
                          .Call(xl::range::kSpecialCells, {Variant(xl::cell_type::kFormulas)})
                          .Object()),
              u"$B$2");
}

TEST_F(ExcelSimTest, ValueGivesDatesValue2GivesDoubles) {
    sheet1.SetValue(u"A1", Variant(45292.5)).SetNumberFormat(u"A1", u"m/d/yyyy");
    DispatchRef a1 = Range(u"A1");
    EXPECT_EQ(a1.Get(xl::range::kValue, {Variant::Missing()}).value, Variant::Date(45292.5));
    EXPECT_EQ(a1.Get(xl::range::kValue2).value, Variant(45292.5));
    EXPECT_EQ(a1.Get(xl::range::kText).value, Variant(u"1/1/2024"));
    EXPECT_EQ(a1.Get(xl::range::kNumberFormat).value, Variant(u"m/d/yyyy"));
}

TEST_F(ExcelSimTest, TextOfSeveralCellsIsNullWhenTheyDiffer) {
    sheet1.SetValue(u"A1:A2", Variant(u"same"));
    EXPECT_EQ(Range(u"A1:A2").Get(xl::range::kText).value, Variant(u"same"));
    EXPECT_TRUE(Range(u"A1:A3").Get(xl::range::kText).value.IsNull());
    EXPECT_EQ(Range(u"D1:D9").Get(xl::range::kText).value, Variant(u""));
}

TEST_F(ExcelSimTest, MultiCellValueIsAnArray) {
    sheet1.SetValue(u"A1", Variant(1.0)).SetValue(u"B2", Variant(u"x"));
    auto v = Range(u"A1:B2").Get(xl::range::kValue).value;
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v.AsArray().At(0, 0), Variant(1.0));
    EXPECT_EQ(v.AsArray().At(1, 1), Variant(u"x"));
    EXPECT_TRUE(v.AsArray().At(0, 1).IsEmpty());
}

TEST_F(ExcelSimTest, FormulaAndValuePuts) {
    DispatchRef b2 = Range(u"B2");
    ASSERT_TRUE(b2.Put(xl::range::kValue, Variant(u"50%"), {Variant::Missing()}).ok());
    EXPECT_EQ(sheet1.ValueAt(u"B2"), Variant(0.5));
    EXPECT_EQ(b2.Get(xl::range::kText).value, Variant(u"50%"));
    EXPECT_EQ(b2.Get(xl::range::kHasFormula).value, Variant(false));
    ASSERT_TRUE(b2.Put(xl::range::kFormula, Variant(u"=A1*2")).ok());
    EXPECT_EQ(b2.Get(xl::range::kFormula).value, Variant(u"=A1*2"));
    EXPECT_EQ(b2.Get(xl::range::kHasFormula).value, Variant(true));
    EXPECT_TRUE(Range(u"B2:B3").Get(xl::range::kHasFormula).value.IsNull());
    ASSERT_TRUE(b2.Call(xl::range::kClearContents).ok());
    EXPECT_EQ(sheet1.FormulaAt(u"B2"), u"");
    EXPECT_EQ(sheet1.CellAt(2, 2)->numberFormat, u"0%");  // formats stay
}

// A text put as Value or Formula becomes what Excel makes of it, as if the user typed it: a
// number, a date or a time (and the cell the format they imply when it had General, or no date
// format for a date), a logical value or a formula (also "-x"), unless a leading apostrophe
// (not part of the value) or the text format "@" keeps it a text.
TEST_F(ExcelSimTest, PutTextsAreReadAsExcelReadsThem) {
    excel.SetCurrentYear(2024);
    struct Case {
        const char16_t* format;
        gridmate::DispId member;
        const char16_t* put;
        Variant value;
        bool formula;
        const char16_t* formatAfter;  // null: the format stays
    };
    const Case cases[] = {
        {u"General", xl::range::kValue, u"00123", Variant(123.0), false, nullptr},
        {u"General", xl::range::kValue, u"'00123", Variant(u"00123"), false, nullptr},
        {u"General", xl::range::kValue, u"'=A1", Variant(u"=A1"), false, nullptr},
        {u"General", xl::range::kValue, u"TRUE", Variant(true), false, nullptr},
        {u"General", xl::range::kValue, u"'TRUE", Variant(u"TRUE"), false, nullptr},
        {u"General", xl::range::kFormula, u"00123", Variant(123.0), false, nullptr},
        {u"General", xl::range::kValue, u"=A1", Variant(), true, nullptr},
        {u"General", xl::range::kValue, u"1-2", Variant(45293.0), false, u"d-mmm"},
        {u"General", xl::range::kValue, u"'1-2", Variant(u"1-2"), false, nullptr},
        {u"General", xl::range::kValue, u"- item", Variant(), true, nullptr},
        {u"General", xl::range::kValue, u"$5.50", Variant(5.5), false, u"$#,##0.00"},
        {u"0.00", xl::range::kValue, u"1/2/2024", Variant(45293.0), false, u"m/d/yyyy"},
        {u"0.00", xl::range::kValue, u"50%", Variant(0.5), false, nullptr},
        {u"d-mmm", xl::range::kValue, u"1/2/2024", Variant(45293.0), false, nullptr},
        {u"@", xl::range::kValue, u"00123", Variant(u"00123"), false, nullptr},
        {u"@", xl::range::kValue, u"1,234", Variant(u"1,234"), false, nullptr},
        {u"@", xl::range::kValue, u"50%", Variant(u"50%"), false, nullptr},
        {u"@", xl::range::kValue, u"1-2", Variant(u"1-2"), false, nullptr},
        {u"@", xl::range::kValue, u"- item", Variant(u"- item"), false, nullptr},
        {u"@", xl::range::kValue, u"TRUE", Variant(u"TRUE"), false, nullptr},
        {u"@", xl::range::kValue, u"=A1", Variant(u"=A1"), false, nullptr},
        {u"@", xl::range::kFormula, u"=A1*2", Variant(u"=A1*2"), false, nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = gridmate::U16ToAscii(c.format) + " " + gridmate::U16ToAscii(c.put);
        sheet1.SetValue(u"B2", Variant()).SetNumberFormat(u"B2", c.format);
        DispatchRef b2 = Range(u"B2");
        ASSERT_TRUE(b2.Put(c.member, Variant(c.put)).ok()) << what;
        EXPECT_EQ(b2.Get(xl::range::kValue2).value, c.value) << what;
        EXPECT_EQ(b2.Get(xl::range::kHasFormula).value, Variant(c.formula)) << what;
        EXPECT_EQ(b2.Get(xl::range::kNumberFormat).value,
                  Variant(c.formatAfter ? c.formatAfter : c.format))
            << what;
    }
}

// On a protected sheet, changing a locked cell (every cell is locked unless unlocked) fails with
// run-time error 1004, "The cell or chart you're trying to change is on a protected sheet", and
// changes nothing, also for the unlocked cells of the same range; comments cannot be edited.
// Range.Locked is True, False or Null for a mix.
TEST_F(ExcelSimTest, ProtectedSheetsRefuseChangesToLockedCells) {
    sheet1.SetValue(u"A1:B2", Variant(u"old")).SetComment(u"C1", u"note").Unlock(u"B1:B2");
    DispatchRef sheet = excel.SheetObject(sheet1);
    EXPECT_EQ(sheet.Get(xl::worksheet::kProtectContents).value, Variant(false));
    ASSERT_TRUE(sheet.Call(xl::worksheet::kProtect).ok());
    EXPECT_EQ(sheet.Get(xl::worksheet::kProtectContents).value, Variant(true));

    EXPECT_EQ(Range(u"A1").Get(xl::range::kLocked).value, Variant(true));
    EXPECT_EQ(Range(u"B1:B2").Get(xl::range::kLocked).value, Variant(false));
    EXPECT_TRUE(Range(u"A1:B1").Get(xl::range::kLocked).value.IsNull());

    const Variant text(u"new");
    EXPECT_EQ(Range(u"A1").Put(xl::range::kValue, text).status, gridmate::hr::kExcelError);
    EXPECT_EQ(Range(u"A1:B1").Put(xl::range::kValue, text).status, gridmate::hr::kExcelError);
    EXPECT_EQ(Range(u"A2").Put(xl::range::kFormula, Variant(u"=1")).status,
              gridmate::hr::kExcelError);
    EXPECT_EQ(Range(u"A2").Call(xl::range::kClearContents).status, gridmate::hr::kExcelError);
    EXPECT_EQ(Range(u"A2").Put(xl::range::kNumberFormat, Variant(u"0")).status,
              gridmate::hr::kExcelError);
    DispatchRef comment = Range(u"C1").Get(xl::range::kComment).Object();
    EXPECT_FALSE(comment.Call(xl::comment::kText, {Variant(u"x")}).ok());
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"old"));
    EXPECT_EQ(sheet1.ValueAt(u"B1"), Variant(u"old"));
    EXPECT_EQ(sheet1.CellAt(1, 3)->comment->text, u"note");

    // Unlocked cells can be changed.
    EXPECT_TRUE(Range(u"B1:B2").Put(xl::range::kValue, text).ok());
    EXPECT_EQ(sheet1.ValueAt(u"B2"), text);

    // SpecialCells fails on a protected sheet, whatever it is asked for ("Unable to get the
    // SpecialCells property of the Range class"), and works again once the sheet is unprotected.
    for (const std::int32_t type : {xl::cell_type::kConstants, xl::cell_type::kFormulas,
                                    xl::cell_type::kBlanks, xl::cell_type::kComments}) {
        EXPECT_EQ(Range(u"A1:C2").Call(xl::range::kSpecialCells, {Variant(type)}).status,
                  gridmate::hr::kExcelError)
            << type;
    }
    ASSERT_TRUE(sheet.Call(xl::worksheet::kUnprotect).ok());
    EXPECT_EQ(Address(Range(u"A1:C2")
                          .Call(xl::range::kSpecialCells, {Variant(xl::cell_type::kComments)})
                          .Object()),
              u"$C$1");
    EXPECT_TRUE(Range(u"A1").Put(xl::range::kValue, text).ok());
}

// Of a merged area only the top-left cell holds a value (merging drops the others): writing the
// whole area writes that cell, writing a hidden cell of it changes nothing, and writing or
// clearing a range that covers part of the area fails ("Cannot change part of a merged cell",
// 1004). MergeArea of a cell is its merged area.
// Excel refuses a formula it cannot read with run-time error 1004 and leaves the cell as it was:
// unbalanced parentheses, braces or quotes, an operator without its right operand. A text that
// typing would make such a formula ("-(") is refused too; in a text cell ("@") it is a text.
TEST_F(ExcelSimTest, InvalidFormulasAreRefused) {
    for (const char16_t* bad : {u"=SUM(A1", u"=A1)", u"={1,2", u"=\"abc", u"='Sheet 1!A1", u"=A1+",
                                u"=SUM(1*)", u"=", u"-(", u"+A1*", u"=A1+\r\n"}) {
        sheet1.SetValue(u"B2", Variant(u"kept"));
        EXPECT_EQ(Range(u"B2").Put(xl::range::kFormula, Variant(bad)).status,
                  gridmate::hr::kExcelError)
            << gridmate::U16ToAscii(bad);
        EXPECT_EQ(Range(u"B2").Put(xl::range::kValue, Variant(bad)).status,
                  gridmate::hr::kExcelError)
            << gridmate::U16ToAscii(bad);
        EXPECT_EQ(sheet1.ValueAt(u"B2"), Variant(u"kept")) << gridmate::U16ToAscii(bad);
    }
    for (const char16_t* good :
         {u"=SUM(A1,B1)", u"=IF(A1,,2)", u"=\"a\"\"(\"", u"={1,2;3,4}", u"='It''s'!A1", u"=-A1",
          u"=A1%", u"=(1)", u"=SUM\r\n(\r\n\tA1\r\n)"}) {
        EXPECT_TRUE(Range(u"B2").Put(xl::range::kFormula, Variant(good)).ok())
            << gridmate::U16ToAscii(good);
        EXPECT_EQ(sheet1.FormulaAt(u"B2"), good);
    }
    sheet1.SetNumberFormat(u"B2", u"@");
    EXPECT_TRUE(Range(u"B2").Put(xl::range::kValue, Variant(u"=SUM(")).ok());
    EXPECT_EQ(sheet1.ValueAt(u"B2"), Variant(u"=SUM("));
}

TEST_F(ExcelSimTest, MergedAreasHoldTheirValueInTheTopLeftCell) {
    sheet1.SetValue(u"A1", Variant(u"top")).SetValue(u"B2", Variant(u"gone")).Merge(u"A1:B2");
    EXPECT_EQ(sheet1.CellAt(2, 2), nullptr);
    ASSERT_TRUE(Range(u"A1:B2").Put(xl::range::kValue, Variant(u"x")).ok());
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"x"));
    for (const char16_t* hidden : {u"B1", u"A2", u"B2"}) {
        EXPECT_EQ(sheet1.CellAt(Range(hidden).Get(xl::range::kRow).value.AsInt(),
                                Range(hidden).Get(xl::range::kColumn).value.AsInt()),
                  nullptr)
            << gridmate::U16ToAscii(hidden);
    }
    ASSERT_TRUE(Range(u"B2").Put(xl::range::kValue, Variant(u"y")).ok());
    EXPECT_EQ(sheet1.CellAt(2, 2), nullptr);
    EXPECT_EQ(Range(u"A1:A2").Put(xl::range::kValue, Variant(u"z")).status,
              gridmate::hr::kExcelError);
    EXPECT_EQ(Range(u"B1:C1").Call(xl::range::kClearContents).status, gridmate::hr::kExcelError);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"x"));
    ASSERT_TRUE(Range(u"A1:C3").Put(xl::range::kValue, Variant(u"w")).ok());
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"w"));
    EXPECT_EQ(sheet1.ValueAt(u"C3"), Variant(u"w"));
    EXPECT_EQ(sheet1.CellAt(1, 2), nullptr);
}

TEST_F(ExcelSimTest, MergedAreas) {
    sheet1.Merge(u"A1:B2");
    EXPECT_EQ(Address(Range(u"B2").Get(xl::range::kMergeArea).Object()), u"$A$1:$B$2");
    EXPECT_EQ(Address(Range(u"C3").Get(xl::range::kMergeArea).Object()), u"$C$3");
    EXPECT_EQ(Range(u"A2").Get(xl::range::kMergeCells).value, Variant(true));
    EXPECT_EQ(Range(u"C3").Get(xl::range::kMergeCells).value, Variant(false));
    EXPECT_TRUE(Range(u"A1:C3").Get(xl::range::kMergeCells).value.IsNull());
}

TEST_F(ExcelSimTest, ChartSheetHasNoUsedRange) {
    Sheet& chart = book.AddChartSheet(u"Chart1");
    DispatchRef c = excel.SheetObject(chart);
    EXPECT_EQ(c.Get(xl::worksheet::kName).value, Variant(u"Chart1"));
    EXPECT_EQ(c.Get(xl::worksheet::kUsedRange).status, gridmate::hr::kMemberNotFound);
    DispatchRef bookObj = app.Get(xl::application::kActiveWorkbook).Object();
    EXPECT_EQ(bookObj.Get(xl::workbook::kSheets).Object().Get(xl::collection::kCount).value,
              Variant(3));
    EXPECT_EQ(bookObj.Get(xl::workbook::kWorksheets).Object().Get(xl::collection::kCount).value,
              Variant(2));
}

TEST_F(ExcelSimTest, IdentityFollowsTheModelObject) {
    DispatchRef s1 = app.Get(xl::application::kActiveSheet).Object();
    DispatchRef s2 = Range(u"A1").Get(xl::range::kWorksheet).Object();
    EXPECT_TRUE(s1.SameObject(s2));
    EXPECT_FALSE(s1.SameObject(excel.SheetObject(sheet2)));
}

struct RecordingSink : gridmate::IEventSink {
    void OnEvent(gridmate::DispId event, std::span<Variant> args) override {
        events.push_back(event);
        if (event == xl::event::kSheetSelectionChange) {
            lastTarget = args[1].AsObject().Get(xl::range::kAddress).value.AsString();
        }
        if (event == xl::event::kWorkbookBeforeClose) {
            args[1] = Variant(cancelClose);
        }
    }
    std::vector<gridmate::DispId> events;
    std::u16string lastTarget;
    bool cancelClose = false;
};

TEST_F(ExcelSimTest, SelectRaisesSelectionChangeOnTheActiveSheetOnly) {
    auto sink = std::make_shared<RecordingSink>();
    std::uint32_t cookie = 0;
    ASSERT_TRUE(gridmate::Succeeded(app.get()->Advise(sink, cookie)));
    ASSERT_TRUE(Range(u"B2:C3").Call(xl::range::kSelect).ok());
    EXPECT_EQ(sink->events, std::vector<gridmate::DispId>{xl::event::kSheetSelectionChange});
    EXPECT_EQ(sink->lastTarget, u"$B$2:$C$3");
    EXPECT_EQ(Address(app.Get(xl::application::kSelection).Object()), u"$B$2:$C$3");
    EXPECT_EQ(Address(app.Get(xl::application::kActiveCell).Object()), u"$B$2");

    EXPECT_FALSE(Range(u"A1", &sheet2).Call(xl::range::kSelect).ok());
    sink->events.clear();
    ASSERT_TRUE(excel.SheetObject(sheet2).Call(xl::worksheet::kActivate).ok());
    EXPECT_EQ(sink->events, (std::vector<gridmate::DispId>{xl::event::kSheetDeactivate,
                                                           xl::event::kSheetActivate}));
    ASSERT_TRUE(gridmate::Succeeded(app.get()->Unadvise(cookie)));
    Range(u"A1", &sheet2).Call(xl::range::kSelect);
    EXPECT_EQ(sink->events.size(), 2u);
}

TEST_F(ExcelSimTest, UserActionsRaiseTheirEvents) {
    auto sink = std::make_shared<RecordingSink>();
    std::uint32_t cookie = 0;
    app.get()->Advise(sink, cookie);
    excel.UserEdit(sheet1, u"A1", u"12");
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(12.0));
    EXPECT_EQ(excel.TotalCalls(), 0);
    sink->cancelClose = true;
    EXPECT_FALSE(excel.UserCloseWorkbook(book));
    EXPECT_EQ(excel.FindWorkbook(u"Book1.xlsx"), &book);
    Workbook& other = excel.UserOpenWorkbook(u"Other.xlsx");
    EXPECT_EQ(excel.ActiveWorkbook(), &other);
    EXPECT_EQ(sink->events, (std::vector<gridmate::DispId>{xl::event::kSheetChange,
                                                           xl::event::kWorkbookBeforeClose,
                                                           xl::event::kWorkbookOpen}));
}

// Excel raises WorkbookBeforeClose before it asks whether to save the changes: Cancel at that
// prompt keeps the workbook open after the event. A workbook that does close while in front is
// deactivated (WindowDeactivate, then WorkbookDeactivate) and the next workbook activated
// (WorkbookActivate, then WindowActivate); bringing another workbook in front raises the same four.
TEST_F(ExcelSimTest, AClosingWorkbookMayStayOpenAfterBeforeClose) {
    auto sink = std::make_shared<RecordingSink>();
    std::uint32_t cookie = 0;
    app.get()->Advise(sink, cookie);
    Workbook& other = excel.AddWorkbook(u"Other.xlsx");
    other.AddSheet(u"Data");
    using E = std::vector<gridmate::DispId>;

    excel.UserActivateWorkbook(other);
    EXPECT_EQ(excel.ActiveWorkbook(), &other);
    EXPECT_EQ(sink->events, (E{xl::event::kWindowDeactivate, xl::event::kWorkbookDeactivate,
                               xl::event::kWorkbookActivate, xl::event::kWindowActivate}));

    sink->events.clear();
    EXPECT_FALSE(excel.UserCloseWorkbook(other, SavePrompt::Cancel));
    EXPECT_EQ(excel.FindWorkbook(u"Other.xlsx"), &other);
    EXPECT_EQ(excel.ActiveWorkbook(), &other);
    EXPECT_EQ(sink->events, (E{xl::event::kWorkbookBeforeClose}));

    sink->events.clear();
    EXPECT_TRUE(excel.UserCloseWorkbook(other, SavePrompt::Save));
    EXPECT_EQ(excel.FindWorkbook(u"Other.xlsx"), nullptr);
    EXPECT_EQ(excel.ActiveWorkbook(), &book);
    EXPECT_EQ(sink->events, (E{xl::event::kWorkbookBeforeClose, xl::event::kWorkbookBeforeSave,
                               xl::event::kWorkbookAfterSave, xl::event::kWindowDeactivate,
                               xl::event::kWorkbookDeactivate, xl::event::kWorkbookActivate,
                               xl::event::kWindowActivate}));

    // A workbook that is not in front closes without activation events.
    Workbook& third = excel.AddWorkbook(u"Third.xlsx");
    sink->events.clear();
    EXPECT_TRUE(excel.UserCloseWorkbook(third));
    EXPECT_EQ(sink->events, (E{xl::event::kWorkbookBeforeClose}));
    EXPECT_EQ(excel.ActiveWorkbook(), &book);
}

// With a picture or shape selected, Selection returns that object (its TypeName is not "Range"):
// it has a name and a place but no Address, Areas or Value. ActiveCell still returns the active
// cell, and SelectionChange is not raised for the click on a shape.
TEST_F(ExcelSimTest, ASelectedShapeIsTheSelectionAndNoRange) {
    auto sink = std::make_shared<RecordingSink>();
    std::uint32_t cookie = 0;
    app.get()->Advise(sink, cookie);
    sheet1.Select(u"E5");
    sheet1.AddShape(u"Picture 1", u"B2:C3");
    excel.UserSelectShape(sheet1, u"Picture 1");
    EXPECT_TRUE(sink->events.empty());

    const DispatchRef selection = app.Get(xl::application::kSelection).Object();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection.GetText(xl::worksheet::kName), u"Picture 1");
    EXPECT_EQ(selection.Get(xl::range::kLeft).value, Variant(48.0));
    EXPECT_EQ(selection.Get(xl::range::kHeight).value, Variant(30.0));
    EXPECT_EQ(selection.Get(xl::range::kAddress).status, gridmate::hr::kMemberNotFound);
    EXPECT_EQ(selection.Get(xl::range::kAreas).status, gridmate::hr::kMemberNotFound);
    EXPECT_EQ(selection.GetIdOfName(u"Areas").status, gridmate::hr::kUnknownName);
    EXPECT_EQ(Address(app.Get(xl::application::kActiveCell).Object()), u"$E$5");

    ASSERT_TRUE(Range(u"A1").Call(xl::range::kSelect).ok());
    EXPECT_EQ(Address(app.Get(xl::application::kSelection).Object()), u"$A$1");
}

// Range.Address gives at most 255 characters: the trailing areas of a long multi-area address are
// dropped without an error. A reference text longer than 255 characters is refused by Range.
TEST_F(ExcelSimTest, TheAddressOfManyAreasStopsAt255Characters) {
    std::u16string areas;
    for (int row = 1; row <= 399; row += 2) {
        areas += (areas.empty() ? u"$A$" : u",$A$") + gridmate::AsciiToU16(std::to_string(row));
    }
    const std::u16string text = Address(Range(areas));
    EXPECT_LE(text.size(), 255u);
    EXPECT_GT(text.size(), 250u);
    EXPECT_EQ(areas.substr(0, text.size()), text);
    EXPECT_EQ(areas[text.size()], u',');  // whole areas only
    const std::u16string external =
        Range(areas)
            .Get(xl::range::kAddress, {Variant(true), Variant(true), Variant(1), Variant(true)})
            .value.AsString();
    EXPECT_LE(external.size(), 255u);
    EXPECT_EQ(external.rfind(u"[Book1.xlsx]Sheet1!$A$1,$A$3,", 0), 0u);

    EXPECT_FALSE(app.Get(xl::application::kRange, {Variant(areas)}).ok());
    EXPECT_FALSE(excel.SheetObject(sheet1).Get(xl::worksheet::kRange, {Variant(areas)}).ok());
    EXPECT_EQ(Address(app.Get(xl::application::kRange, {Variant(text)}).Object()), text);
}

// Smaller rules of Excel's object model:
// - Rows(i) and Columns(i) take one index; Item with a second one fails.
// - Value of a range of several areas reads the first area: one cell gives one value.
// - A date put into a General cell gets the short date format (m/d/yyyy with en-US settings).
// - An array put into a larger range fills the cells beyond it with #N/A; an array of one row is
//   repeated down the range.
// - A sheet name with a space must be quoted in a reference.
// - Range() knows the workbook's defined names.
TEST_F(ExcelSimTest, SmallerRulesOfTheObjectModel) {
    const DispatchRef rows = Range(u"A1:C3").Get(xl::range::kRows).Object();
    EXPECT_TRUE(rows.Get(xl::range::kItem, {Variant(2)}).ok());
    EXPECT_FALSE(rows.Get(xl::range::kItem, {Variant(2), Variant(1)}).ok());
    const DispatchRef columns = Range(u"A1:C3").Get(xl::range::kColumns).Object();
    EXPECT_FALSE(columns.Get(xl::range::kItem, {Variant(1), Variant(1)}).ok());

    sheet1.SetValue(u"A1", Variant(5.0)).SetValue(u"C1:C2", Variant(u"x"));
    EXPECT_EQ(Range(u"A1,C1:C2").Get(xl::range::kValue).value, Variant(5.0));
    EXPECT_TRUE(Range(u"C1:C2,A1").Get(xl::range::kValue).value.IsArray());

    ASSERT_TRUE(Range(u"D1").Put(xl::range::kValue, Variant::Date(45306.0)).ok());
    EXPECT_EQ(Range(u"D1").GetText(xl::range::kNumberFormat), u"m/d/yyyy");
    EXPECT_EQ(Range(u"D1").GetText(xl::range::kText), u"1/15/2024");
    sheet1.SetNumberFormat(u"D2", u"yyyy-mm-dd");
    ASSERT_TRUE(Range(u"D2").Put(xl::range::kValue, Variant::Date(45306.0)).ok());
    EXPECT_EQ(Range(u"D2").GetText(xl::range::kNumberFormat), u"yyyy-mm-dd");

    gridmate::VariantArray two;
    two.rows = 1;
    two.columns = 2;
    two.items = {Variant(1.0), Variant(2.0)};
    ASSERT_TRUE(Range(u"E1:G2").Put(xl::range::kValue, Variant::Array(two)).ok());
    EXPECT_EQ(sheet1.ValueAt(u"F2"), Variant(2.0));
    EXPECT_EQ(sheet1.ValueAt(u"G1"), ErrorValue(CellError::NA));
    EXPECT_EQ(sheet1.ValueAt(u"G2"), ErrorValue(CellError::NA));

    Sheet& spaced = book.AddSheet(u"My Sheet");
    spaced.SetValue(u"B2", Variant(7.0));
    EXPECT_FALSE(app.Get(xl::application::kRange, {Variant(u"My Sheet!B2")}).ok());
    EXPECT_EQ(app.Get(xl::application::kRange, {Variant(u"'My Sheet'!B2")})
                  .Object()
                  .Get(xl::range::kValue)
                  .value,
              Variant(7.0));

    book.names[u"Totals"] = u"Sheet2!$B$3";
    EXPECT_EQ(Address(app.Get(xl::application::kRange, {Variant(u"Totals")}).Object()), u"$B$3");
}

// Range.Text is what the cell shows: a number under a format that does not fit the column's width
// shows as "#" signs filling the cell (so does a negative date); texts run over instead. The text
// of several cells is Null unless their contents and formats are the same. The built-in short
// date (format 14, NumberFormat "m/d/yyyy") is shown in the system's short date format.
TEST_F(ExcelSimTest, TextIsWhatTheColumnShows) {
    sheet1.SetValue(u"A1", Variant(1234567.891)).SetNumberFormat(u"A1", u"#,##0.00");
    sheet1.SetValue(u"A2", Variant(12.5)).SetNumberFormat(u"A2", u"#,##0.00");
    sheet1.SetValue(u"A3", Variant(u"a text far wider than the column"));
    sheet1.SetValue(u"A4", Variant(-3.0)).SetNumberFormat(u"A4", u"m/d/yyyy");
    sheet1.SetValue(u"A5", Variant(45306.0)).SetNumberFormat(u"A5", u"m/d/yyyy");
    EXPECT_EQ(Range(u"A1").GetText(xl::range::kText), u"########");
    EXPECT_EQ(Range(u"A2").GetText(xl::range::kText), u"12.50");
    EXPECT_EQ(Range(u"A3").GetText(xl::range::kText), u"a text far wider than the column");
    EXPECT_EQ(Range(u"A4").GetText(xl::range::kText), u"########");
    sheet1.SetColumnWidth(1, 96);
    EXPECT_EQ(Range(u"A1").GetText(xl::range::kText), u"1,234,567.89");
    sheet1.SetColumnWidth(1, 12);
    EXPECT_EQ(Range(u"A2").GetText(xl::range::kText), u"#");

    excel.SetShortDateFormat(u"dd.mm.yyyy");
    EXPECT_EQ(Range(u"A5").GetText(xl::range::kText), u"#");
    sheet1.SetColumnWidth(1, 96);
    EXPECT_EQ(Range(u"A5").GetText(xl::range::kText), u"15.01.2024");
    EXPECT_EQ(Range(u"A5").GetText(xl::range::kNumberFormat), u"m/d/yyyy");

    // Several cells: the same content and format, or Null.
    sheet1.SetValue(u"B1:B2", Variant(1.0)).SetValue(u"C1", Variant(1.0));
    sheet1.SetValue(u"C2", Variant(u"1"));
    sheet1.SetValue(u"D1:D2", Variant(1.0)).SetNumberFormat(u"D2", u"0");
    EXPECT_EQ(Range(u"B1:B2").GetText(xl::range::kText), u"1");
    EXPECT_TRUE(Range(u"C1:C2").Get(xl::range::kText).value.IsNull());
    EXPECT_TRUE(Range(u"D1:D2").Get(xl::range::kText).value.IsNull());
    EXPECT_TRUE(Range(u"B2:B3").Get(xl::range::kText).value.IsNull());
    EXPECT_EQ(Range(u"E1:E3").GetText(xl::range::kText), u"");
}

TEST_F(ExcelSimTest, WindowGeometry) {
    book.window = WindowGeometry{};
    book.window.scrollRow = 3;
    book.window.scrollColumn = 2;
    book.window.usableWidth = 480;
    book.window.usableHeight = 150;
    book.window.hwnd = 0x5150;
    sheet1.SetColumnWidth(2, 96);
    DispatchRef window = app.Get(xl::application::kActiveWindow).Object();
    EXPECT_EQ(window.Get(xl::window::kHwnd).value, Variant(0x5150));
    // Columns B (96) and C to J (48 each) fill 480 points; rows 3 to 12 fill 150.
    EXPECT_EQ(Address(window.Get(xl::window::kVisibleRange).Object()), u"$B$3:$J$12");
    DispatchRef pane = window.Get(xl::window::kActivePane).Object();
    DispatchRef c4 = Range(u"C4");
    const double left = c4.Get(xl::range::kLeft).value.AsDouble();
    const double top = c4.Get(xl::range::kTop).value.AsDouble();
    EXPECT_EQ(left, 48 + 96);
    EXPECT_EQ(top, 45);
    EXPECT_EQ(c4.Get(xl::range::kWidth).value.AsDouble(), 48);
    EXPECT_EQ(pane.Call(xl::pane::kPointsToScreenPixelsX, {Variant(left)}).value,
              Variant(100 + 128));
    EXPECT_EQ(pane.Call(xl::pane::kPointsToScreenPixelsY, {Variant(top)}).value, Variant(200 + 20));
}

// Frozen panes: each pane shows its own cells and maps points to pixels from its own corner, the
// frozen ones whatever the rest is scrolled to; the window's VisibleRange and ActivePane are the
// bottom-right pane's, the one that scrolls. Window.ScrollRow leaves out the frozen rows.
TEST_F(ExcelSimTest, FrozenPanesShowAndMapTheirOwnCells) {
    sheet1.Select(u"C4");  // the view at A1: rows 1 to 3 and columns A and B freeze
    DispatchRef window = app.Get(xl::application::kActiveWindow).Object();
    ASSERT_TRUE(window.Put(xl::window::kFreezePanes, Variant(true)).ok());
    EXPECT_EQ(window.Get(xl::window::kFreezePanes).value, Variant(true));
    EXPECT_EQ(window.Get(xl::window::kSplitRow).value, Variant(3));
    EXPECT_EQ(window.Get(xl::window::kSplitColumn).value, Variant(2));
    ASSERT_TRUE(window.Put(xl::window::kScrollRow, Variant(50)).ok());
    ASSERT_TRUE(window.Put(xl::window::kScrollColumn, Variant(10)).ok());
    EXPECT_EQ(window.Get(xl::window::kScrollRow).value, Variant(50));

    // 1024 x 576 pixels from (100, 200); the frozen part is 128 pixels wide (A:B) and 60 high
    // (rows 1 to 3); the rest shows 14 columns from J and 26 rows (the last in part) from 50.
    DispatchRef panes = window.Get(xl::window::kPanes).Object();
    ASSERT_EQ(panes.Get(xl::collection::kCount).value, Variant(4));
    struct Case {
        const char16_t* visible;
        double left;  // points of the pane's first column and row
        double top;
        std::int32_t x;  // where they are on the screen
        std::int32_t y;
    };
    const Case cases[] = {
        {u"$A$1:$B$3", 0, 0, 100, 200},
        {u"$J$1:$W$3", 9 * 48, 0, 228, 200},
        {u"$A$50:$B$75", 0, 49 * 15, 100, 260},
        {u"$J$50:$W$75", 9 * 48, 49 * 15, 228, 260},
    };
    for (std::int32_t i = 1; i <= 4; ++i) {
        const Case& c = cases[i - 1];
        DispatchRef pane = panes.Get(xl::collection::kItem, {Variant(i)}).Object();
        EXPECT_EQ(Address(pane.Get(xl::pane::kVisibleRange).Object()), c.visible) << i;
        EXPECT_EQ(pane.Call(xl::pane::kPointsToScreenPixelsX, {Variant(c.left)}).value,
                  Variant(c.x))
            << i;
        EXPECT_EQ(pane.Call(xl::pane::kPointsToScreenPixelsY, {Variant(c.top)}).value, Variant(c.y))
            << i;
    }
    EXPECT_EQ(Address(window.Get(xl::window::kVisibleRange).Object()), u"$J$50:$W$75");
    DispatchRef active = window.Get(xl::window::kActivePane).Object();
    EXPECT_EQ(active.Call(xl::pane::kPointsToScreenPixelsX, {Variant(9 * 48)}).value, Variant(228));
    // The scrolling part cannot scroll over the frozen rows.
    ASSERT_TRUE(window.Put(xl::window::kScrollRow, Variant(1)).ok());
    EXPECT_EQ(window.Get(xl::window::kScrollRow).value, Variant(4));

    // Unfreezing leaves one pane, scrolled where the top-left one was.
    ASSERT_TRUE(window.Put(xl::window::kFreezePanes, Variant(false)).ok());
    EXPECT_EQ(window.Get(xl::window::kPanes).Object().Get(xl::collection::kCount).value,
              Variant(1));
    EXPECT_EQ(Address(window.Get(xl::window::kVisibleRange).Object()), u"$A$1:$P$29");
}

// A window split without freezing: the top pane keeps the rows above the split, the bottom pane
// scrolls on its own, and Window.ScrollRow is the top pane's. Zoom scales the pixels of every cell
// (10 to 400 percent, anything else refused) while point sizes stay, so fewer cells fit.
TEST_F(ExcelSimTest, SplitPanesAndZoom) {
    DispatchRef window = app.Get(xl::application::kActiveWindow).Object();
    ASSERT_TRUE(window.Put(xl::window::kSplitRow, Variant(5)).ok());
    EXPECT_EQ(window.Get(xl::window::kSplit).value, Variant(true));
    EXPECT_EQ(window.Get(xl::window::kFreezePanes).value, Variant(false));
    DispatchRef panes = window.Get(xl::window::kPanes).Object();
    ASSERT_EQ(panes.Get(xl::collection::kCount).value, Variant(2));
    EXPECT_EQ(Address(panes.Get(xl::collection::kItem, {Variant(1)})
                          .Object()
                          .Get(xl::pane::kVisibleRange)
                          .Object()),
              u"$A$1:$P$5");
    EXPECT_EQ(Address(window.Get(xl::window::kVisibleRange).Object()), u"$A$6:$P$29");
    // Scrolling the window scrolls its top pane.
    ASSERT_TRUE(window.Put(xl::window::kScrollRow, Variant(100)).ok());
    EXPECT_EQ(window.Get(xl::window::kScrollRow).value, Variant(100));
    EXPECT_EQ(Address(panes.Get(xl::collection::kItem, {Variant(1)})
                          .Object()
                          .Get(xl::pane::kVisibleRange)
                          .Object()),
              u"$A$100:$P$104");
    EXPECT_EQ(Address(window.Get(xl::window::kVisibleRange).Object()), u"$A$6:$P$29");
    ASSERT_TRUE(window.Put(xl::window::kSplit, Variant(false)).ok());
    ASSERT_TRUE(window.Put(xl::window::kScrollRow, Variant(1)).ok());

    ASSERT_TRUE(window.Put(xl::window::kZoom, Variant(200)).ok());
    EXPECT_EQ(window.Get(xl::window::kZoom).value, Variant(200.0));
    // 768 x 432 points at twice the size: 8 columns and 15 rows (the last in part).
    EXPECT_EQ(Address(window.Get(xl::window::kVisibleRange).Object()), u"$A$1:$H$15");
    DispatchRef pane = window.Get(xl::window::kActivePane).Object();
    EXPECT_EQ(pane.Call(xl::pane::kPointsToScreenPixelsX, {Variant(96)}).value, Variant(100 + 256));
    EXPECT_EQ(pane.Call(xl::pane::kPointsToScreenPixelsY, {Variant(30)}).value, Variant(200 + 80));
    EXPECT_EQ(Range(u"C3").Get(xl::range::kWidth).value, Variant(48.0));
    for (const double bad : {9.0, 401.0}) {
        EXPECT_EQ(window.Put(xl::window::kZoom, Variant(bad)).status, gridmate::hr::kExcelError);
    }
    EXPECT_EQ(window.Get(xl::window::kZoom).value, Variant(200.0));
}

TEST_F(ExcelSimTest, ShowScrollsTheCellIntoView) {
    DispatchRef far = Range(u"Z200");
    ASSERT_TRUE(far.Call(xl::range::kShow).ok());
    EXPECT_EQ(book.window.scrollRow, 200);
    EXPECT_EQ(book.window.scrollColumn, 26);
}

TEST_F(ExcelSimTest, EvaluateRangeAndInputBox) {
    auto r = app.Call(xl::application::kEvaluate, {Variant(u"Sheet2!B2:C3")});
    ASSERT_TRUE(r.Object());
    EXPECT_EQ(r.Object().Get(xl::range::kWorksheet).Object().Get(xl::worksheet::kName).value,
              Variant(u"Sheet2"));
    EXPECT_TRUE(app.Call(xl::application::kEvaluate, {Variant(u"nonsense(")}).value.IsError());

    DispatchRef viaApp = app.Get(xl::application::kRange, {Variant(u"Sheet2!A1")}).Object();
    EXPECT_TRUE(viaApp.Get(xl::range::kWorksheet).Object().SameObject(excel.SheetObject(sheet2)));
    DispatchRef onSheet = excel.SheetObject(sheet1);
    EXPECT_FALSE(onSheet.Get(xl::worksheet::kRange, {Variant(u"Sheet2!A1")}).ok());
    EXPECT_EQ(
        Address(onSheet.Get(xl::worksheet::kRange, {Variant(u"A1"), Variant(u"C2")}).Object()),
        u"$A$1:$C$2");

    excel.QueueInputBoxAnswer(Variant(u"D4:E5"));
    const Variant type8(xl::input_type::kRangeReference);
    const Variant m = Variant::Missing();
    auto answer = app.Call(xl::application::kInputBox,
                           {Variant(u"Select a Range"), Variant(u"Title"), m, m, m, m, m, type8});
    EXPECT_EQ(Address(answer.Object()), u"$D$4:$E$5");
    auto cancelled =
        app.Call(xl::application::kInputBox, {Variant(u"again"), m, m, m, m, m, m, type8});
    EXPECT_EQ(cancelled.value, Variant(false));
    ASSERT_EQ(excel.InputBoxRequests().size(), 2u);
    EXPECT_EQ(excel.InputBoxRequests()[0].prompt, u"Select a Range");
}

TEST_F(ExcelSimTest, CommentsAndHyperlinks) {
    sheet1.SetComment(u"A1", u"old", false).AddHyperlink(u"B1", u"", u"Sheet2!A1");
    DispatchRef comment = Range(u"A1").Get(xl::range::kComment).Object();
    ASSERT_TRUE(comment);
    const Variant m = Variant::Missing();
    EXPECT_EQ(comment.Call(xl::comment::kText, {m, m, m}).value, Variant(u"old"));
    EXPECT_EQ(comment.Call(xl::comment::kText, {Variant(u"new")}).value, Variant(u"new"));
    ASSERT_TRUE(comment.Put(xl::comment::kVisible, Variant(true)).ok());
    EXPECT_TRUE(sheet1.CellAt(1, 1)->comment->visible);
    auto none = Range(u"A2").Get(xl::range::kComment);
    EXPECT_TRUE(none.ok());
    EXPECT_FALSE(none.Object());

    DispatchRef links = Range(u"A1:C3").Get(xl::range::kHyperlinks).Object();
    ASSERT_EQ(links.Get(xl::collection::kCount).value, Variant(1));
    DispatchRef link = links.Get(xl::collection::kItem, {Variant(1)}).Object();
    EXPECT_EQ(link.Get(xl::hyperlink::kAddress).value, Variant(u""));
    EXPECT_EQ(link.Get(xl::hyperlink::kSubAddress).value, Variant(u"Sheet2!A1"));
    EXPECT_EQ(Address(link.Get(xl::hyperlink::kRange).Object()), u"$B$1");
}

// A threaded comment shows through Range.Comment as a stand-in note whose text begins
// "[Threaded comment]" and holds every post; SpecialCells counts it among the comments. Giving
// the stand-in a text, whole or in part, replaces the thread with a note.
TEST_F(ExcelSimTest, AThreadedCommentShowsAsAStandInNoteAndWritingItMakesANote) {
    sheet1.SetThreadedComment(u"B2", u"Ann", u"Check the total").AddReply(u"B2", u"Bo", u"Done");
    const Variant m = Variant::Missing();
    DispatchRef comment = Range(u"B2").Get(xl::range::kComment).Object();
    ASSERT_TRUE(comment);
    const std::u16string standIn = comment.Call(xl::comment::kText, {m, m, m}).value.AsString();
    EXPECT_EQ(standIn.rfind(u"[Threaded comment]", 0), 0u);
    EXPECT_NE(standIn.find(u"Comment:\n    Check the total"), std::u16string::npos);
    EXPECT_NE(standIn.find(u"Reply:\n    Done"), std::u16string::npos);
    EXPECT_EQ(Address(Range(u"A1:C3")
                          .Call(xl::range::kSpecialCells, {Variant(xl::cell_type::kComments)})
                          .Object()),
              u"$B$2");

    EXPECT_EQ(comment.Call(xl::comment::kText, {Variant(u"a note")}).value, Variant(u"a note"));
    EXPECT_FALSE(sheet1.CellAt(2, 2)->comment->IsThreaded());
    EXPECT_EQ(sheet1.CellAt(2, 2)->comment->text, u"a note");

    sheet1.SetThreadedComment(u"C3", u"Ann", u"x");
    DispatchRef inserted = Range(u"C3").Get(xl::range::kComment).Object();
    ASSERT_TRUE(
        inserted.Call(xl::comment::kText, {Variant(u">"), Variant(1), Variant(false)}).ok());
    EXPECT_FALSE(sheet1.CellAt(3, 3)->comment->IsThreaded());
    EXPECT_EQ(sheet1.CellAt(3, 3)->comment->text.rfind(u">[Threaded comment]", 0), 0u);
}

TEST_F(ExcelSimTest, CountsCallsAndInjectsFaults) {
    DispatchRef a1 = Range(u"A1");
    a1.Get(xl::range::kText);
    a1.Get(xl::range::kText);
    a1.Get(xl::range::kRow);
    EXPECT_EQ(excel.Calls(ObjectKind::Range, xl::range::kText), 2);
    EXPECT_EQ(excel.TotalCalls(), 3);
    EXPECT_NE(excel.CallReport().find("Range.0x8A 2"), std::string::npos);

    excel.FailNthCall(2);
    EXPECT_TRUE(a1.Get(xl::range::kRow).ok());
    EXPECT_EQ(a1.Get(xl::range::kRow).status, gridmate::hr::kExcelError);
    EXPECT_TRUE(a1.Get(xl::range::kRow).ok());

    excel.FailMember(ObjectKind::Range, xl::range::kColumn);
    EXPECT_FALSE(a1.Get(xl::range::kColumn).ok());
    EXPECT_FALSE(a1.Get(xl::range::kColumn).ok());
    excel.ClearFaults();
    EXPECT_TRUE(a1.Get(xl::range::kColumn).ok());
}

TEST_F(ExcelSimTest, LateBindingByName) {
    EXPECT_EQ(app.GetIdOfName(u"union").id, xl::application::kUnion);
    EXPECT_EQ(Range(u"A1").GetIdOfName(u"SpecialCells").id, xl::range::kSpecialCells);
    EXPECT_EQ(app.GetIdOfName(u"NoSuchMember").status, gridmate::hr::kUnknownName);
}

TEST_F(ExcelSimTest, HundredThousandCellsStaySparse) {
    for (std::int32_t r = 1; r <= 10000; ++r) {
        for (std::int32_t c = 1; c <= 10; ++c) {
            sheet1.SetCellValue(r, c, Variant(static_cast<double>(r * c)));
        }
    }
    EXPECT_EQ(sheet1.cells.size(), 100000u);
    DispatchRef used = excel.SheetObject(sheet1).Get(xl::worksheet::kUsedRange).Object();
    EXPECT_EQ(Address(used), u"$A$1:$J$10000");
    auto constants = used.Call(xl::range::kSpecialCells, {Variant(xl::cell_type::kConstants)});
    EXPECT_EQ(Address(constants.Object()), u"$A$1:$J$10000");
}

}  // namespace
}  // namespace xlsim
