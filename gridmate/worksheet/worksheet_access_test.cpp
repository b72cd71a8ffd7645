/*
 * Runs WorksheetAccess against a simulated Excel with two sheets and checks the texts, positions,
 * ranges and selection moves it produces. Each test fills cells of sheet1 or sheet2 through the
 * simulator, calls the access under test and compares its result with what Excel would give. Some
 * tests also count the simulator's calls per member, or make chosen members fail with FailMember
 * and restore them with ClearFaults. A fault stays set until it is cleared, so a case that sets
 * one must clear it before the next case reads.
 */
#include "gridmate/worksheet/worksheet_access.h"

#include <gtest/gtest.h>

#include "gridmate/core/automation/excel_dispids.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;
using xlsim::ObjectKind;

// The fixture joins gtest with the two-sheet workbook, whose excel, book, sheet1 and sheet2
// members the tests drive directly.
class WorksheetAccessTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    // Linking here gives every test a connected application; a test that wants the empty results
    // of a disconnected access must call Unlink itself.
    WorksheetAccessTest() { access.Link(excel.Application()); }

    // The range is built on sheet1 unless another sheet is given; the address may name several
    // areas separated by commas.
    DispatchRef Cell(std::u16string_view address, xlsim::Sheet* sheet = nullptr) {
        return excel.RangeObject(sheet ? *sheet : sheet1, address);
    }

    // A fresh instance per test rather than Instance(), so links, block limits and change counts
    // never carry over from one test to the next.
    WorksheetAccess access;
};

TEST_F(WorksheetAccessTest, ValueTextByTypeAndFormat) {
    struct Case {
        Variant value;
        const char16_t* format;
        const char16_t* text;
    };
    // Percentages and dates take the cell's displayed text, while other numbers print in up to 15
    // significant digits: 0.5 under "0.00%" gives "50.00%", but 1234.5 under "#,##0.00" gives
    // "1234.5" without the grouping or the trailing zero.
    const Case cases[] = {
        {Variant(0.5), u"0.00%", u"50.00%"},  // displayed text for percentages
        {Variant(0.5), u"0%", u"50%"},
        {Variant(0.1), u"General", u"0.1"},  // %.15G of the double
        {Variant(1e20), u"General", u"1E+20"},
        {Variant(1234.5), u"#,##0.00", u"1234.5"},     // no percent, no date: the number
        {Variant(45292.0), u"m/d/yyyy", u"1/1/2024"},  // Value is a date: displayed text
        {Variant(45292.75), u"h:mm:ss", u"18:00:00"},  // Value is a date: displayed text
        {Variant(-0.25), u"h:mm:ss", u"06:00:00"},     // not a date: the hh:mm:ss form
        {Variant(u"abc"), u"h:mm:ss", u"abc"},         // a text under a time format stays text
        {Variant(true), u"General", u"TRUE"},
        {Variant(false), u"0.00", u"FALSE"},
        {Variant(u"hello"), u"General", u"hello"},
        {Variant(), u"General", u""},
        {xlsim::ErrorValue(xlsim::CellError::Div0), u"General", u""},
    };
    // Value and format are both rewritten for A1 on each case, so no case keeps the format of the
    // one before.
    for (const Case& c : cases) {
        sheet1.SetValue(u"A1", c.value).SetNumberFormat(u"A1", c.format);
        // The format is streamed with a failure so that the failing case can be told apart.
        EXPECT_EQ(access.ValueText(Cell(u"A1")), c.text) << U16ToAscii(c.format);
    }
    // A null range gives an empty text, not a crash.
    EXPECT_EQ(access.ValueText(DispatchRef()), u"");
}

TEST_F(WorksheetAccessTest, ValueTextTakesTimesOnlyFromTheFormatCodes) {
    // Negative values never come back from Value as dates, so only the format decides there:
    // a time format gives the hh:mm:ss form; letters in literal text leave the number.
    struct Case {
        const char16_t* format;
        double value;
        const char16_t* text;
    };
    // Letters inside quotes or after a backslash are literal text, so "0 \"ms\"" keeps the number
    // 1500 instead of reading m and s as minutes and seconds. -0.25 under any time format is a
    // quarter of a day, six hours, shown as "06:00:00".
    const Case cases[] = {
        {u"0 \"ms\"", 1500, u"1500"},
        {u"0\" h\"", 2, u"2"},
        {u"\\m", 3, u"3"},
        {u"#,##0.0\" hrs\"", 1.5, u"1.5"},
        {u"0\\m\\s", 250, u"250"},
        {u"[Red]0\" mins\"", 7, u"7"},
        {u"[>100]0\" ms\";0\" s\"", 50, u"50"},
        {u"[$-409]#,##0\" hours\"", 12, u"12"},
        {u"[h]:mm", -0.25, u"06:00:00"},
        {u"[mm]:ss", -0.25, u"06:00:00"},
        {u"h:mm:ss", -0.25, u"06:00:00"},
        {u"[Red]h:mm", -0.25, u"06:00:00"},
        {u"h\" h \"mm\" min\"", -0.25, u"06:00:00"},
        // Values that come back as dates show as Excel displays them.
        {u"yyyy-mm-dd", 45292, u"2024-01-01"},
        {u"[h]:mm", 1.5, u"36:00"},
        {u"[Red]h:mm", 45292.75, u"18:00"},
    };
    // Only the value and format of A1 change between cases; the expected text is decided by the
    // format codes alone.
    for (const Case& c : cases) {
        sheet1.SetValue(u"A1", Variant(c.value)).SetNumberFormat(u"A1", c.format);
        EXPECT_EQ(access.ValueText(Cell(u"A1")), c.text) << U16ToAscii(c.format);
    }
}

TEST_F(WorksheetAccessTest, FormulaDisplayedAndCommentTexts) {
    // D1:D2 holds one text in both cells and D1:D3 adds a different one, so Text reads the same
    // value in the first case and Null in the second.
    sheet1.SetValue(u"A1", Variant(5.0))
        .SetFormula(u"B1", u"=A1", Variant(5.0))
        .SetComment(u"C1", u"a note")
        .SetValue(u"D1:D2", Variant(u"x"))
        .SetValue(u"D3", Variant(u"y"));
    EXPECT_EQ(access.FormulaText(Cell(u"A1")), u"");
    EXPECT_EQ(access.FormulaText(Cell(u"B1")), u"=A1");
    EXPECT_EQ(access.DisplayedText(Cell(u"B1")), u"5");
    EXPECT_EQ(access.DisplayedText(Cell(u"D1:D2")), u"x");
    // When the cells of a range show different texts, Text comes back Null and the displayed text
    // is empty.
    EXPECT_EQ(access.DisplayedText(Cell(u"D1:D3")), u"");  // Text is Null when cells differ
    EXPECT_EQ(access.CommentText(Cell(u"C1")), u"a note");
    EXPECT_EQ(access.CommentText(Cell(u"A1")), u"");
}

TEST_F(WorksheetAccessTest, TryTextsTellAFailedCallFromAnEmptyText) {
    sheet1.SetValue(u"A1", Variant(u"abc")).SetFormula(u"B1", u"=1", Variant(1.0));
    sheet1.SetComment(u"C1", u"note");
    using Read = bool (WorksheetAccess::*)(const DispatchRef&, std::u16string&) const;
    struct Case {
        Read read;
        const char16_t* address;
        const char16_t* text;
    };
    const Case cases[] = {
        {&WorksheetAccess::TryValueText, u"A1", u"abc"},
        {&WorksheetAccess::TryDisplayedText, u"A1", u"abc"},
        {&WorksheetAccess::TryFormulaText, u"B1", u"=1"},
        {&WorksheetAccess::TryFormulaText, u"A1", u""},  // a constant has no formula text
        {&WorksheetAccess::TryCommentText, u"C1", u"note"},
        {&WorksheetAccess::TryCommentText, u"A1", u""},  // no comment: empty, not a failure
    };
    for (const Case& c : cases) {
        // "stale" is set first to prove that the method overwrites the text whether it succeeds or
        // fails.
        std::u16string text = u"stale";
        EXPECT_TRUE((access.*c.read)(Cell(c.address), text));
        EXPECT_EQ(text, c.text);
        // Every member any of the four methods reads is made to fail, so whichever one a case
        // calls meets a failing read.
        excel.FailMember(ObjectKind::Range, xl::range::kValue2);
        excel.FailMember(ObjectKind::Range, xl::range::kText);
        excel.FailMember(ObjectKind::Range, xl::range::kFormula);
        excel.FailMember(ObjectKind::Comment, xl::comment::kText);
        text = u"stale";
        // Only TryCommentText on A1 still succeeds: A1 has no comment, so the failing Comment.Text
        // is never reached and the empty text is a real answer. Every other case must report
        // failure.
        EXPECT_EQ((access.*c.read)(Cell(c.address), text),
                  std::u16string(c.text).empty() && c.read == &WorksheetAccess::TryCommentText)
            << U16ToAscii(c.address);
        // On failure the text must be emptied, never left as "stale".
        EXPECT_EQ(text, u"");
        // Faults are cleared so that the next case's first read sees a working Excel.
        excel.ClearFaults();
    }
}

TEST_F(WorksheetAccessTest, AddressTextGivesTheMergedArea) {
    sheet1.Merge(u"A1:B2");
    // B2 lies inside the merged A1:B2, so its address widens to the merged area; C3 and C3:D4 are
    // outside any merge and stay as they are.
    EXPECT_EQ(access.AddressText(Cell(u"B2")), u"$A$1:$B$2");
    EXPECT_EQ(access.AddressText(Cell(u"C3")), u"$C$3");
    EXPECT_EQ(access.AddressText(Cell(u"C3:D4")), u"$C$3:$D$4");
    EXPECT_EQ(access.SheetNameOf(Cell(u"A1", &sheet2)), u"Sheet2");
}

TEST_F(WorksheetAccessTest, AddressTextNamesEveryAreaWhereExcelsTextStops) {
    std::u16string areas;
    // Alternate rows 1, 3, ..., 399 give 200 single-cell areas that never join into one, making an
    // address text far longer than 255 characters.
    for (int row = 1; row <= 399; row += 2) {
        areas += (areas.empty() ? u"$A$" : u",$A$") + AsciiToU16(std::to_string(row));
    }
    const DispatchRef many = Cell(areas);
    // Excel's own Address text of this range is cut below 256 characters, so AddressText must
    // build the whole text from the areas.
    EXPECT_LT(many.GetText(xl::range::kAddress).size(), 256u);
    EXPECT_EQ(access.AddressText(many), areas);
    // A text Excel gives whole costs no more calls than before.
    excel.ResetCalls();
    EXPECT_EQ(access.AddressText(Cell(u"A1:B2,D4")), u"$A$1:$B$2,$D$4");
    // A short address that Excel gives whole costs exactly one Address read.
    EXPECT_EQ(excel.Calls(xlsim::ObjectKind::Range, xl::range::kAddress), 1);
    // Read back through Range texts of 255 characters at most, the parts make the whole again.
    EXPECT_EQ(access.AddressText(access.FindRange(areas, u"Sheet1", u"")), areas);
}

TEST_F(WorksheetAccessTest, ActiveSheetAndCell) {
    sheet1.Select(u"C5:D6");
    EXPECT_EQ(access.ActiveSheetName(), u"Sheet1");
    EXPECT_EQ(access.ActiveCellAddress(), u"$C$5");
    // After Unlink, operations that need the application give empty texts and no range.
    access.Unlink();
    EXPECT_EQ(access.ActiveSheetName(), u"");
    EXPECT_FALSE(access.FindRange(u"A1", u"", u""));
}

TEST_F(WorksheetAccessTest, RowColumnOfReadsTheR1C1Address) {
    const RowColumn rc = access.RowColumnOf(Cell(u"C5"));
    EXPECT_TRUE(rc.ok);
    EXPECT_EQ(rc.row, 5);
    EXPECT_EQ(rc.column, 3);
    // Column AA comes after the 26 single letters, so it is column 27.
    const RowColumn at = access.RowColumnAt(u"$AA$100", u"Sheet2");
    EXPECT_TRUE(at.ok);
    EXPECT_EQ(at.row, 100);
    EXPECT_EQ(at.column, 27);
    EXPECT_FALSE(access.RowColumnOf(DispatchRef()).ok);
}

TEST_F(WorksheetAccessTest, FindRangeOfSeveralAreasOnANamedSheet) {
    const DispatchRef r = access.FindRange(u"A1,C3", u"Sheet2", u"");
    ASSERT_TRUE(r);
    EXPECT_EQ(access.SheetNameOf(r), u"Sheet2");
    EXPECT_EQ(r.Get(xl::range::kAddress).value, Variant(u"$A$1,$C$3"));
    // Count is 2 here because the range has two areas of one cell each.
    EXPECT_EQ(r.Get(xl::range::kCount).value, Variant(2));
}

TEST_F(WorksheetAccessTest, FindRangeFallsBackToTheActiveSheet) {
    // The user makes Sheet2 active, so a sheet name that matches no sheet falls back to Sheet2.
    excel.UserActivateSheet(sheet2);
    const DispatchRef r = access.FindRange(u"B2", u"NoSuchSheet", u"");
    ASSERT_TRUE(r);
    EXPECT_EQ(access.SheetNameOf(r), u"Sheet2");
    EXPECT_EQ(access.AddressText(r), u"$B$2");
}

TEST_F(WorksheetAccessTest, FindRangeByBookAndEdgeCases) {
    xlsim::Workbook& other = excel.AddWorkbook(u"Other.xlsx");
    other.AddSheet(u"Data");
    const DispatchRef r = access.FindRange(u"A1:B2", u"Data", u"Other.xlsx");
    ASSERT_TRUE(r);
    EXPECT_EQ(access.SheetNameOf(r), u"Data");
    // An empty address and a text that is not an address both give no range.
    EXPECT_FALSE(access.FindRange(u"", u"Sheet1", u""));
    EXPECT_FALSE(access.FindRange(u"not an address", u"Sheet1", u""));
    // An address naming another sheet still resolves there.
    const DispatchRef named = access.FindRange(u"Sheet2!D4", u"Sheet1", u"");
    ASSERT_TRUE(named);
    EXPECT_EQ(access.SheetNameOf(named), u"Sheet2");
}

TEST_F(WorksheetAccessTest, FindRangeUnitesThePartsItFinds) {
    struct Case {
        const char16_t* address;
        const char16_t* united;  // null: no range
    };
    // Parts that resolve to nothing are dropped and the rest are united; a trailing empty part is
    // ignored; when no part resolves there is no range at all.
    const Case cases[] = {
        {u"A1,nowhere,C3", u"$A$1,$C$3"},
        {u"nowhere,B2:B4", u"$B$2:$B$4"},
        {u"A1,C3,", u"$A$1,$C$3"},
        {u"nowhere,nothing", nullptr},
    };
    for (const Case& c : cases) {
        const DispatchRef r = access.FindRange(c.address, u"Sheet2", u"");
        if (!c.united) {
            EXPECT_FALSE(r) << U16ToAscii(c.address);
            continue;
        }
        ASSERT_TRUE(r) << U16ToAscii(c.address);
        EXPECT_EQ(access.SheetNameOf(r), u"Sheet2");
        EXPECT_EQ(r.Get(xl::range::kAddress).value, Variant(c.united)) << U16ToAscii(c.address);
    }
}

TEST_F(WorksheetAccessTest, FindRangeResolvesAWorkbookNameOnAnotherSheet) {
    // Excel's Worksheet.Range knows a workbook-level name only when it refers to that sheet;
    // the application resolves it wherever it points.
    book.names[u"Total"] = u"Sheet2!$B$3";
    // Total refers to another sheet than the one searched, while Here refers to Sheet1 itself, the
    // sheet that is searched.
    book.names[u"Here"] = u"Sheet1!$C$1:$C$2";
    const DispatchRef total = access.FindRange(u"Total", u"Sheet1", u"");
    ASSERT_TRUE(total);
    EXPECT_EQ(access.SheetNameOf(total), u"Sheet2");
    EXPECT_EQ(access.AddressText(total), u"$B$3");
    // Total is resolved through the application, so one Application.Range call has been made.
    EXPECT_EQ(excel.Calls(ObjectKind::Application, xl::application::kRange), 1);

    const DispatchRef here = access.FindRange(u"here", u"Sheet1", u"");
    ASSERT_TRUE(here);
    EXPECT_EQ(access.SheetNameOf(here), u"Sheet1");
    EXPECT_EQ(access.AddressText(here), u"$C$1:$C$2");
    // The count is still 1: "here" matches Here, which points at Sheet1, so the sheet resolves it
    // without the application, and the lowercase spelling still finds the name.
    EXPECT_EQ(excel.Calls(ObjectKind::Application, xl::application::kRange), 1);

    // Letters and digits past column XFD make a name, not a cell.
    book.names[u"Rate2024"] = u"Sheet2!$A$1";
    // Rate2024 would be a cell only if RATE were a column, but it lies past XFD, so it is taken as
    // a name.
    const DispatchRef rate = access.FindRange(u"Rate2024", u"Sheet1", u"");
    ASSERT_TRUE(rate);
    EXPECT_EQ(access.SheetNameOf(rate), u"Sheet2");
}

TEST_F(WorksheetAccessTest, WriteCellTextWritesFormulaValueOrClears) {
    sheet2.SetNumberFormat(u"B2", u"0.00");
    // A text beginning with "=" is written as a formula.
    EXPECT_TRUE(access.WriteCellText(u"B2", u"Sheet2", u"=A1+1"));
    EXPECT_EQ(sheet2.FormulaAt(u"B2"), u"=A1+1");
    EXPECT_TRUE(access.WriteCellText(u"B2", u"Sheet2", u"12.5"));
    // A plain text is parsed as typed, so "12.5" becomes the number 12.5 and the formula is gone.
    EXPECT_EQ(sheet2.ValueAt(u"B2"), Variant(12.5));  // parsed as typed
    EXPECT_EQ(sheet2.FormulaAt(u"B2"), u"");
    EXPECT_TRUE(access.WriteCellText(u"B2", u"Sheet2", u""));
    EXPECT_TRUE(sheet2.ValueAt(u"B2").IsEmpty());
    // Clearing empties only the contents, so the "0.00" format set earlier is kept.
    EXPECT_EQ(sheet2.CellAt(2, 2)->numberFormat, u"0.00");  // formats stay
    // Writes to Sheet2 must leave Sheet1 untouched.
    EXPECT_TRUE(sheet1.cells.empty());
    EXPECT_FALSE(access.WriteCellText(u"", u"Sheet2", u"x"));
}

TEST_F(WorksheetAccessTest, SpecialCellsUnionUnitesKindsAndClearsBusy) {
    sheet1.SetValue(u"A1", Variant(1.0)).SetFormula(u"A3", u"=A1", Variant(1.0));
    const DispatchRef used = Cell(u"A1:A4");
    const DispatchRef r =
        access.SpecialCellsUnion(used, xl::cell_type::kFormulas, 0, xl::cell_type::kConstants, 0,
                                 xl::cell_type::kComments, 0);
    ASSERT_TRUE(r);
    // The areas come in the order of the kinds asked for, formulas before constants; the comments
    // kind finds no cells and adds nothing.
    EXPECT_EQ(r.Get(xl::range::kAddress).value, Variant(u"$A$3,$A$1"));
    EXPECT_FALSE(access.IsBusy());
    const DispatchRef one = access.SpecialCellsUnion(used, xl::cell_type::kConstants, 0);
    EXPECT_EQ(one.Get(xl::range::kAddress).value, Variant(u"$A$1"));
    // Union is counted since the fixture was made: the three-kind call needed it once, while a
    // single kind needs no union.
    EXPECT_EQ(excel.Calls(ObjectKind::Application, xl::application::kUnion), 1);
    // A kind that finds no cells gives no range.
    EXPECT_FALSE(access.SpecialCellsUnion(used, xl::cell_type::kComments, 0));
}

// Excel refuses SpecialCells on a protected sheet: the cells are then read to find what
// SpecialCells finds once the sheet is unprotected, kind by kind, in small blocks or large.
TEST_F(WorksheetAccessTest, SpecialCellsUnionOnAProtectedSheetReadsTheCells) {
    // Every kind is present at least once. D1 is a text that reads like a formula under the text
    // format "@", so it is a constant; D4 is a formula that gives "", so it is not blank.
    sheet1.SetValue(u"A1:B2", Variant(1.0))
        .SetValue(u"C1", Variant(u"t"))
        .SetValue(u"C2", Variant(true))
        .SetValue(u"A4", xlsim::ErrorValue(xlsim::CellError::NA))
        .SetFormula(u"B3", u"=A1", Variant(1.0))
        .SetFormula(u"C3", u"=1/0", xlsim::ErrorValue(xlsim::CellError::Div0))
        .SetFormula(u"D4", u"=\"\"", Variant(u""))
        .SetNumberFormat(u"D1", u"@")
        .SetValue(u"D1", Variant(u"=A1"))  // a text that reads like a formula
        .SetComment(u"E5", u"note")
        .SetComment(u"A1", u"first");
    struct Case {
        const char16_t* address;
        std::int32_t type;
        std::int32_t value;
    };
    const Case cases[] = {
        {u"A1:E5", xl::cell_type::kConstants, 0},
        {u"A1:E5", xl::cell_type::kConstants, xl::cell_value::kNumbers},
        {u"A1:E5", xl::cell_type::kConstants, xl::cell_value::kTextValues},
        {u"A1:E5", xl::cell_type::kConstants, xl::cell_value::kLogical},
        {u"A1:E5", xl::cell_type::kFormulas, 0},
        {u"A1:E5", xl::cell_type::kFormulas, xl::cell_value::kErrors},
        {u"A1:E5", xl::cell_type::kBlanks, 0},
        {u"A1:E5", xl::cell_type::kComments, 0},
        {u"B2:D9,A1", xl::cell_type::kBlanks, 0},
        {u"Z100", xl::cell_type::kFormulas, 0},  // one cell stands for the used range
        {u"A1:E5", xl::cell_type::kFormulas, xl::cell_value::kLogical},  // none
    };
    const auto text = [](const DispatchRef& r) {
        // Ranges are compared through their address text, or "(none)" when there is no range.
        return r ? r.Get(xl::range::kAddress).value.AsString() : u"(none)";
    };
    for (const Case& c : cases) {
        // The unprotected result from Excel's own SpecialCells is the answer the cell walks must
        // match.
        sheet1.Protect(false);
        const std::u16string open =
            text(access.SpecialCellsUnion(Cell(c.address), c.type, c.value));
        sheet1.Protect(true);
        // A limit of 3 cells forces many small blocks; 16,384 reads the whole range as one block.
        for (const std::int32_t block : {3, 16384}) {
            access.SetBlockCellLimit(block);
            EXPECT_EQ(text(access.SpecialCellsUnion(Cell(c.address), c.type, c.value)), open)
                << U16ToAscii(c.address) << " " << c.type << " " << c.value << " " << block;
        }
    }
    // The default limit is restored so that the fault check below reads the range in one block.
    access.SetBlockCellLimit(16384);
    // A failing read gives no range rather than a part of one.
    excel.FailMember(ObjectKind::Range, xl::range::kValue2);
    // With Value2 failing, the walk gives no range rather than a part of one.
    EXPECT_FALSE(access.SpecialCellsUnion(Cell(u"A1:E5"), xl::cell_type::kConstants, 0));
}

TEST_F(WorksheetAccessTest, BusyOnlyWhileSpecialCellsRun) {
    // A range that notes the busy flag when Excel is asked for its special cells.
    struct Probe : RefCountedDispatchObject {
        explicit Probe(const WorksheetAccess& a) : access(a) {}
        // Every call fails with an Excel error, so the union has nothing to unite and gives no
        // range; the busy flag is noted at the moment SpecialCells is asked for.
        InvokeResult Invoke(DispId id, InvokeKind, std::span<const Variant>) override {
            if (id == xl::range::kSpecialCells) {
                sawBusy = access.IsBusy();
            }
            return {hr::kExcelError, {}};
        }
        IdResult GetIdOfName(std::u16string_view) override { return {hr::kUnknownName, 0}; }
        const WorksheetAccess& access;
        bool sawBusy = false;
    };
    DispatchRef probe = MakeDispatch<Probe>(access);
    EXPECT_FALSE(access.SpecialCellsUnion(probe, xl::cell_type::kConstants, 0));
    // The cast holds because probe was made by MakeDispatch<Probe>.
    EXPECT_TRUE(static_cast<Probe*>(probe.get())->sawBusy);
    // The busy flag is cleared again even though every SpecialCells call failed.
    EXPECT_FALSE(access.IsBusy());
}

TEST_F(WorksheetAccessTest, GoToMovesTheSelection) {
    access.GoToRange(u"C3", u"Sheet1", u"");
    // The selection is checked by its first area, C3 as row 3 and column 3.
    EXPECT_EQ(sheet1.selection.front(), (xlsim::CellRect{3, 3, 3, 3}));
    // A sheet-qualified reference activates that sheet before selecting the cell on it.
    EXPECT_TRUE(access.GoToReference(u"Sheet2!B4"));
    EXPECT_EQ(excel.ActiveSheet(), &sheet2);
    EXPECT_EQ(sheet2.selection.front(), (xlsim::CellRect{4, 2, 4, 2}));
    // Stepping up from row 4 gives row 3; two steps down from there give row 5.
    access.StepActiveCell(true);
    EXPECT_EQ(sheet2.activeRow, 3);
    access.StepActiveCell(false);
    access.StepActiveCell(false);
    EXPECT_EQ(sheet2.activeRow, 5);
    // A reference that names nothing gives false and leaves the selection where it was.
    EXPECT_FALSE(access.GoToReference(u"no such thing"));
}

}  // namespace
}  // namespace gridmate
