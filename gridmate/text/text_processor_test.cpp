#include "gridmate/text/text_processor.h"

#include <gtest/gtest.h>

#include <functional>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/search/pattern.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;
using xlsim::ObjectKind;

struct Row {
    std::u16string address;
    std::intptr_t itemData = 0;
    std::u16string oldText;
    std::u16string newText;
    bool changed = true;
    friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << U16ToAscii(row.address) << " " << row.itemData << " " << U16ToAscii(row.oldText)
               << ">" << U16ToAscii(row.newText) << (row.changed ? "" : " (unchanged)");
}

class RecordingList : public ITextPreviewList {
  public:
    void DeleteAllRows() override { rows.clear(); }
    void InsertRow(std::int32_t index, const std::u16string& address, std::intptr_t itemData,
                   const std::u16string& oldText, const std::u16string& newText,
                   bool changed) override {
        const auto at = std::min(static_cast<std::size_t>(index), rows.size());
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at),
                    Row{address, itemData, oldText, newText, changed});
    }
    std::int32_t RowCount() const override { return static_cast<std::int32_t>(rows.size()); }

    std::vector<Row> rows;
};

class RecordingSink : public IProgressSink {
  public:
    void PostProgress(int percent) override { posts.push_back({percent, u""}); }
    void PostProgressText(int percent, const std::u16string& text) override {
        posts.push_back({percent, text});
        if (onPost) {
            onPost(percent);
        }
    }
    bool IsCancelled() const override {
        ++queries;
        return cancelAtQuery > 0 && queries >= cancelAtQuery;
    }

    std::vector<std::pair<int, std::u16string>> posts;
    std::function<void(int)> onPost;
    int cancelAtQuery = 0;
    mutable int queries = 0;
};

class TextProcessorTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    TextProcessorTest() {
        WorksheetAccess::Instance().Link(excel.Application());
        processor.SetPreviewList(&list);
        processor.SetSheetName(u"Sheet1");
    }
    ~TextProcessorTest() override { WorksheetAccess::Instance().Unlink(); }

    void Prefix(std::u16string prefix) {
        processor.SetOperation(TextOperation::AddText);
        processor.SetAddTextParams({.prefix = std::move(prefix)});
    }
    std::int32_t Preview() { return processor.RunText(true, false); }
    std::int32_t Apply() { return processor.RunText(false, true); }
    std::u16string Text(std::u16string_view address, xlsim::Sheet* sheet = nullptr) {
        const Variant v = (sheet ? *sheet : sheet1).ValueAt(address);
        return v.IsString() ? v.AsString() : v.IsEmpty() ? u"" : u"<not a text>";
    }

    RecordingList list;
    CTextProcessor processor;
};

TEST_F(TextProcessorTest, PreviewListsProcessedCellsInOrderAndWritesNothing) {
    sheet1.SetValue(u"A1", Variant(u"a1")).SetValue(u"B1", Variant(u"b1"));
    sheet1.SetValue(u"A2", Variant(u"a2")).SetValue(u"D5", Variant(u"d5"));
    sheet1.SetFormula(u"B2", u"=A1", Variant(u"a1"));
    processor.SetRangeAddress(u"A1:B2,D5");
    Prefix(u"+");
    list.rows.push_back({u"stale", 9, u"", u""});
    Preview();
    // Constant cells only (formula cells are skipped), area by area and row by row.
    EXPECT_EQ(list.rows, (std::vector<Row>{{u"$A$1", 0, u"a1", u"+a1"},
                                           {u"$B$1", 1, u"b1", u"+b1"},
                                           {u"$A$2", 2, u"a2", u"+a2"},
                                           {u"$D$5", 3, u"d5", u"+d5"}}));
    EXPECT_EQ(Text(u"A1"), u"a1");
    EXPECT_EQ(sheet1.FormulaAt(u"B2"), u"=A1");
}

// Writing a text back re-types it: a rounded number would lose its digits and a date would be
// read again. Cells whose text the operation leaves alone are listed as unchanged (or not at all
// when only changes are shown) and never written.
TEST_F(TextProcessorTest, OnlyCellsWhoseTextChangesAreWrittenTheOthersListedAsUnchanged) {
    sheet1.SetValue(u"A1", Variant(3.14159)).SetNumberFormat(u"A1", u"0.00");
    sheet1.SetValue(u"A2", Variant::Date(45306.75)).SetNumberFormat(u"A2", u"m/d/yyyy");
    sheet1.SetValue(u"A3", Variant(u"abc")).SetValue(u"A4", Variant(u"XYZ"));
    processor.SetRangeAddress(u"A1:A4");
    processor.SetOperation(TextOperation::ChangeCase);
    processor.SetChangeCaseParams({.upper = true});
    EXPECT_EQ(Preview(), 1);
    EXPECT_EQ(list.rows, (std::vector<Row>{{u"$A$1", 0, u"3.14", u"3.14", false},
                                           {u"$A$2", 1, u"1/15/2024", u"1/15/2024", false},
                                           {u"$A$3", 2, u"abc", u"ABC", true},
                                           {u"$A$4", 3, u"XYZ", u"XYZ", false}}));
    processor.SetShowChangedOnly(true);
    EXPECT_EQ(Preview(), 1);
    EXPECT_EQ(list.rows, (std::vector<Row>{{u"$A$3", 2, u"abc", u"ABC"}}));

    excel.ResetCalls();
    EXPECT_EQ(Apply(), 1);
    // One value put (A3), nothing cleared; the sheet keeps the number and the date serial.
    EXPECT_EQ(excel.Puts(ObjectKind::Range, xl::range::kValue), 1);
    EXPECT_EQ(excel.Calls(ObjectKind::Range, xl::range::kClearContents), 0);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(3.14159));
    EXPECT_EQ(sheet1.ValueAt(u"A2"), Variant(45306.75));
    EXPECT_EQ(Text(u"A3"), u"ABC");
    EXPECT_EQ(Text(u"A4"), u"XYZ");

    // Run again, nothing changes any more.
    excel.ResetCalls();
    EXPECT_EQ(Apply(), 0);
    EXPECT_EQ(excel.Puts(ObjectKind::Range, xl::range::kValue), 0);
    EXPECT_EQ(Preview(), 0);
    EXPECT_EQ(list.RowCount(), 0);
}

// A preview of the same target uses the texts the last one read: a change of parameters asks
// Excel nothing. A new range, treat-as, skip option, a change of a sheet or a write reads again.
TEST_F(TextProcessorTest, APreviewOfTheSameTargetReadsNothingAgain) {
    sheet1.SetValue(u"A1", Variant(u"ab")).SetValue(u"A2", Variant(u"cd"));
    processor.SetRangeAddress(u"A1:A2");
    Prefix(u"x");
    EXPECT_EQ(Preview(), 2);
    EXPECT_EQ(processor.CellReads(), 1);

    excel.ResetCalls();
    Prefix(u"y");
    EXPECT_EQ(Preview(), 2);
    EXPECT_EQ(excel.TotalCalls(), 0) << excel.CallReport();
    EXPECT_EQ(list.rows[1], (Row{u"$A$2", 1, u"cd", u"ycd"}));
    EXPECT_EQ(processor.CellReads(), 1);

    const std::function<void()> changes[] = {
        [&] { processor.SetRangeAddress(u"A1"); },
        [&] { processor.SetRangeAddress(u"A1:A2"); },
        [&] { processor.SetTreatAs(TreatCellsAs::Value); },
        [&] { processor.SetOptions(false, true); },
        [&] { processor.SetSheetName(u"Sheet2"); },
        [&] { processor.SetSheetName(u"Sheet1"); },
        [&] { WorksheetAccess::Instance().NoteSheetChange(); },
        [&] { processor.ForgetReadCells(); },
        [&] { Apply(); },
    };
    std::int64_t reads = processor.CellReads();
    for (const auto& change : changes) {
        change();
        const std::int64_t before = processor.CellReads();
        Preview();
        EXPECT_EQ(processor.CellReads(), before + 1);
        Preview();
        EXPECT_EQ(processor.CellReads(), before + 1);
        reads = processor.CellReads();
    }
    // The apply wrote; the preview after it shows what the cells now hold.
    EXPECT_EQ(list.rows[0], (Row{u"$A$1", 0, u"yab", u"yyab"}));
    EXPECT_GT(reads, 9);
}

TEST_F(TextProcessorTest, SkipEmpty) {
    sheet1.SetValue(u"A1", Variant(u"x")).SetValue(u"A3", Variant(u"z"));
    processor.SetRangeAddress(u"A1:A3");
    Prefix(u"-");
    Preview();
    EXPECT_EQ(list.RowCount(), 2);

    // Blank cells come after the constants; their rows keep the cell's index as item data.
    processor.SetOptions(false, true);
    Preview();
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.rows[2], (Row{u"$A$2", 2, u"", u"-"}));
    Apply();
    EXPECT_EQ(Text(u"A2"), u"-");

    // A single empty cell is processed only without skip empty.
    processor.SetRangeAddress(u"C7");
    processor.SetOptions(true, true);
    Preview();
    EXPECT_EQ(list.RowCount(), 0);
    processor.SetOptions(false, true);
    Preview();
    EXPECT_EQ(list.RowCount(), 1);
}

TEST_F(TextProcessorTest, SkipHasFormula) {
    sheet1.SetValue(u"A1", Variant(u"k")).SetFormula(u"A2", u"=A1", Variant(u"k"));
    Prefix(u"p");
    // A single formula cell is collected as it is, then left out because it has a formula.
    processor.SetRangeAddress(u"A2");
    Preview();
    EXPECT_EQ(list.RowCount(), 0);

    processor.SetOptions(true, false);
    processor.SetRangeAddress(u"A1:A2");
    Preview();
    // Formula cells first, then constants; by default their displayed text.
    EXPECT_EQ(list.rows, (std::vector<Row>{{u"$A$2", 0, u"k", u"pk"}, {u"$A$1", 1, u"k", u"pk"}}));
}

TEST_F(TextProcessorTest, FormulasAreReadAndWrittenAsFormulas) {
    sheet1.SetFormula(u"C1", u"=A1*2", Variant(4.0)).SetValue(u"C2", Variant(u"1+2"));
    processor.SetRangeAddress(u"C1:C2");
    processor.SetOptions(true, false);
    processor.SetTreatAs(TreatCellsAs::Formula);
    processor.SetOperation(TextOperation::Replace);
    PatternRule rule;
    rule.findPattern = u"A1";
    rule.replacement = u"B1";
    processor.SetReplaceParams({rule});
    Preview();
    // A constant has no formula text; skip empty leaves it out.
    EXPECT_EQ(list.rows, (std::vector<Row>{{u"$C$1", 0, u"=A1*2", u"=B1*2"}}));
    Apply();
    EXPECT_EQ(sheet1.FormulaAt(u"C1"), u"=B1*2");

    // A new text beginning with "=" becomes the cell's formula.
    processor.SetTreatAs(TreatCellsAs::Value);
    processor.SetRangeAddress(u"C2");
    Prefix(u"=");
    Apply();
    EXPECT_EQ(sheet1.FormulaAt(u"C2"), u"=1+2");
}

TEST_F(TextProcessorTest, AnEmptyNewTextClearsTheCell) {
    sheet1.SetValue(u"A1", Variant(u"abc")).SetValue(u"A2", Variant(u"a7"));
    processor.SetRangeAddress(u"A1:A2");
    processor.SetOperation(TextOperation::Extract);
    PatternRule rule;
    rule.findPattern = u"(\\d)";
    processor.SetExtractParams(rule);
    Apply();
    EXPECT_TRUE(sheet1.ValueAt(u"A1").IsEmpty());
    EXPECT_EQ(sheet1.ValueAt(u"A2").AsDouble(), 7.0);  // written as typed
}

// A cell that held a text holds a text after the run, whatever Excel would read the new text as
// when typed: a date, a formula, a number that would lose its leading zeros, a logical value.
// Only a number written plainly becomes that number. A cell that held a number gets the new text
// as typed. The cell keeps its format.
TEST_F(TextProcessorTest, ATextStaysTheTextItIs) {
    excel.SetCurrentYear(2024);
    struct Case {
        const char16_t* held;
        Variant value;
    };
    const Case cases[] = {
        {u"x1-2", Variant(u"1-2")},       {u"x3/4", Variant(u"3/4")},
        {u"x- item", Variant(u"- item")}, {u"x007", Variant(u"007")},
        {u"xTRUE", Variant(u"TRUE")},     {u"x$5", Variant(u"$5")},
        {u"x#N/A", Variant(u"#N/A")},     {u"x7", Variant(7.0)},
        {u"x-(", Variant(u"-(")},  // typed, a formula Excel refuses
    };
    for (const Case& c : cases) {
        sheet1.SetValue(u"A1", Variant(c.held)).SetNumberFormat(u"A1", u"");
        processor.SetRangeAddress(u"A1");
        processor.SetOperation(TextOperation::Delete);
        processor.SetDeleteParams({.customChars = u"x"});
        EXPECT_EQ(Apply(), 1) << U16ToAscii(c.held);
        EXPECT_EQ(sheet1.ValueAt(u"A1"), c.value) << U16ToAscii(c.held);
        EXPECT_TRUE(sheet1.FormulaAt(u"A1").empty()) << U16ToAscii(c.held);
        EXPECT_EQ(sheet1.CellAt(1, 1)->numberFormat, u"") << U16ToAscii(c.held);  // General
    }
    // A number cell given a text that reads as a date becomes that date.
    sheet1.SetValue(u"A1", Variant(12.0)).SetNumberFormat(u"A1", u"");
    Prefix(u"1-");
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(45303.0));  // 1-12 is January 12th
    EXPECT_EQ(sheet1.CellAt(1, 1)->numberFormat, u"d-mmm");
}

// On a protected sheet a run that would change a locked cell changes nothing and says why; a run
// that changes unlocked cells only goes ahead. A preview is not a change.
TEST_F(TextProcessorTest, ARunOnAProtectedSheetChangesNothingWhenACellToChangeIsLocked) {
    sheet1.SetValue(u"A1:A2", Variant(u"a")).SetValue(u"A3", Variant(u"B"));
    sheet1.Unlock(u"A1:A2").Protect();
    processor.SetRangeAddress(u"A1:A3");
    processor.SetOperation(TextOperation::ChangeCase);
    processor.SetChangeCaseParams({.upper = true});
    EXPECT_EQ(Preview(), 2);
    EXPECT_TRUE(processor.lastError().empty());

    // A3 is locked but stays as it is: the run goes ahead.
    EXPECT_EQ(Apply(), 2);
    EXPECT_TRUE(processor.lastError().empty());
    EXPECT_EQ(Text(u"A1"), u"A");

    processor.SetChangeCaseParams({.upper = false, .lower = true});
    EXPECT_EQ(Apply(), 0);
    EXPECT_EQ(processor.lastError(), ProtectedSheetText());
    EXPECT_EQ(Text(u"A1"), u"A");
    EXPECT_EQ(Text(u"A3"), u"B");
}

// A merged area is one cell to the user: its top-left cell holds the value and gets the new text;
// the area's hidden cells are neither listed nor written, so the value is not spread over them
// nor overwritten by the text of an empty hidden cell.
TEST_F(TextProcessorTest, AMergedAreaIsWrittenThroughItsTopLeftCell) {
    sheet1.SetValue(u"A1", Variant(u"abc")).SetValue(u"C1", Variant(u"c")).Merge(u"A1:B2");
    processor.SetRangeAddress(u"A1:C1");
    processor.SetOptions(false, true);
    Prefix(u"x");
    EXPECT_EQ(Preview(), 2);
    EXPECT_EQ(list.rows,
              (std::vector<Row>{{u"$A$1:$B$2", 0, u"abc", u"xabc"}, {u"$C$1", 1, u"c", u"xc"}}));
    EXPECT_EQ(Apply(), 2);
    EXPECT_EQ(sheet1.ValueAt(u"A1"), Variant(u"xabc"));
    EXPECT_EQ(sheet1.ValueAt(u"C1"), Variant(u"xc"));
    EXPECT_EQ(sheet1.CellAt(1, 2), nullptr);
}

TEST_F(TextProcessorTest, WildcardExtractCollectsWholeMatches) {
    sheet1.SetValue(u"A1", Variant(u"id-12 and id-7"));
    processor.SetRangeAddress(u"A1");
    processor.SetOperation(TextOperation::Extract);
    PatternRule rule;
    rule.findPattern = u"id-?";
    rule.regex = false;
    rule.wildcard = true;
    processor.SetExtractParams(rule);
    Preview();
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.rows[0].newText, u"id-1id-7");
}

TEST_F(TextProcessorTest, AtMostTwoThousandCells) {
    for (std::int32_t r = 1; r <= 2500; ++r) {
        sheet1.SetCellValue(r, 1, Variant(u"v"));
    }
    processor.SetRangeAddress(u"A1:A2500");
    Prefix(u"w");
    Preview();
    EXPECT_EQ(list.RowCount(), CTextProcessor::kMaxCells);
    EXPECT_EQ(list.rows.back().address, u"$A$2000");
    Apply();
    EXPECT_EQ(Text(u"A2000"), u"wv");
    EXPECT_EQ(Text(u"A2001"), u"v");
}

TEST_F(TextProcessorTest, WritesIntoTheNamedSheet) {
    sheet1.SetValue(u"A1", Variant(u"one"));
    sheet2.SetValue(u"A1", Variant(u"two"));
    processor.SetSheetName(u"Sheet2");
    processor.SetRangeAddress(u"A1");
    Prefix(u"2:");
    Apply();
    EXPECT_EQ(Text(u"A1", &sheet2), u"2:two");
    EXPECT_EQ(Text(u"A1"), u"one");
}

TEST_F(TextProcessorTest, ProgressPerCellAboveZeroThenTheEnd) {
    sheet1.SetValue(u"A1:A4", Variant(u"t"));
    processor.SetRangeAddress(u"A1:A4");
    RecordingSink sink;
    processor.SetProgressSink(&sink);
    Prefix(u"x");
    Apply();
    const std::vector<std::pair<int, std::u16string>> expected = {
        {25, u"1/4"}, {50, u"2/4"}, {75, u"3/4"}, {100, u"4/4"}};
    EXPECT_EQ(sink.posts, expected);
    EXPECT_EQ(sink.queries, 3);
}

TEST_F(TextProcessorTest, AnApplyWithoutASinkShowsTheProgressWindowOfTheFactory) {
    sheet1.SetValue(u"A1:A2", Variant(u"t"));
    processor.SetRangeAddress(u"A1:A2");
    Prefix(u"x");
    // (run, sinks made, posts they got)
    int made = 0;
    std::vector<std::pair<int, std::u16string>> posts;
    WorksheetAccess::Instance().SetProgressFactory([&]() -> std::unique_ptr<IProgressSink> {
        ++made;
        auto sink = std::make_unique<RecordingSink>();
        sink->onPost = [&](int percent) { posts.push_back({percent, u""}); };
        return sink;
    });
    Preview();
    EXPECT_EQ(made, 0);  // a preview writes nothing and shows no window
    Apply();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(posts, (std::vector<std::pair<int, std::u16string>>{{50, u""}, {100, u""}}));
    // A sink of the caller's is used instead.
    RecordingSink own;
    processor.SetProgressSink(&own);
    Apply();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(own.posts.size(), 2u);
    WorksheetAccess::Instance().SetProgressFactory({});
}

TEST_F(TextProcessorTest, CancelKeepsTheCellsAlreadyWritten) {
    sheet1.SetValue(u"A1:A4", Variant(u"t"));
    processor.SetRangeAddress(u"A1:A4");
    RecordingSink sink;
    sink.cancelAtQuery = 2;  // asked before the third cell
    processor.SetProgressSink(&sink);
    Prefix(u"x");
    Apply();
    EXPECT_EQ(Text(u"A1"), u"xt");
    EXPECT_EQ(Text(u"A2"), u"xt");
    EXPECT_EQ(Text(u"A3"), u"t");
    EXPECT_EQ(Text(u"A4"), u"t");
    // Stopped at once: no final progress.
    EXPECT_EQ(sink.posts, (std::vector<std::pair<int, std::u16string>>{{25, u"1/4"}}));
}

// Undo after a cancelled apply gives back exactly the cells written before the cancel, and Redo
// writes exactly those again.
TEST_F(TextProcessorTest, UndoAfterACancelRestoresExactlyTheCellsWritten) {
    CWriteJournal& journal = CWriteJournal::Instance();
    journal.Clear();
    sheet1.SetValue(u"A1:A4", Variant(u"t"));
    processor.SetRangeAddress(u"A1:A4");
    RecordingSink sink;
    sink.cancelAtQuery = 2;
    processor.SetProgressSink(&sink);
    Prefix(u"x");
    EXPECT_EQ(Apply(), 2);
    sheet1.SetValue(u"A4", Variant(u"changed since"));
    const JournalResult undone = journal.Undo();
    EXPECT_EQ(undone.restored, 2);
    EXPECT_EQ(undone.skipped, 0);
    for (const char16_t* cell : {u"A1", u"A2", u"A3"}) {
        EXPECT_EQ(Text(cell), u"t");
    }
    EXPECT_EQ(Text(u"A4"), u"changed since");
    EXPECT_EQ(journal.Redo().restored, 2);
    EXPECT_EQ(Text(u"A2"), u"xt");
    EXPECT_EQ(Text(u"A3"), u"t");
    journal.Clear();
}

TEST_F(TextProcessorTest, AFailedWriteEndsTheRunThere) {
    sheet1.SetValue(u"A1:A4", Variant(u"t"));
    processor.SetRangeAddress(u"A1:A4");
    RecordingSink sink;
    // Excel starts failing every write while the third cell is handled.
    sink.onPost = [&](int percent) {
        if (percent == 50) {
            excel.FailMember(ObjectKind::Range, xl::range::kValue);
        }
    };
    processor.SetProgressSink(&sink);
    Prefix(u"x");
    EXPECT_EQ(Apply(), 2);  // the cells written before the failure
    excel.ClearFaults();
    EXPECT_EQ(Text(u"A2"), u"xt");
    EXPECT_EQ(Text(u"A3"), u"t");
    EXPECT_EQ(Text(u"A4"), u"t");
    EXPECT_EQ(sink.posts.back(), (std::pair<int, std::u16string>{100, u"4/4"}));
}

TEST_F(TextProcessorTest, ACellWhoseTextCannotBeReadIsNeverWritten) {
    sheet1.SetValue(u"A1:A3", Variant(u"keep"));
    processor.SetRangeAddress(u"A1:A3");
    processor.SetOptions(false, true);  // an empty text would be processed
    Prefix(u"x");
    // Neither the cell's own Text nor its block's Value2 can be read.
    excel.FailMember(ObjectKind::Range, xl::range::kText);
    excel.FailMember(ObjectKind::Range, xl::range::kValue2);
    Apply();
    Preview();
    excel.ClearFaults();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(Text(u"A1"), u"keep");
    EXPECT_EQ(Text(u"A3"), u"keep");
}

TEST_F(TextProcessorTest, MalformedFirstRuleStopsTheRunWithItsMessage) {
    sheet1.SetValue(u"A1", Variant(u"abc"));
    processor.SetRangeAddress(u"A1");
    processor.SetOperation(TextOperation::Replace);
    std::vector<PatternRule> rules(2);
    rules[0].findPattern = u"a(b";
    rules[1].findPattern = u"b";
    rules[1].replacement = u"B";
    processor.SetReplaceParams(rules);
    list.rows.push_back({u"$Z$9", 0, u"old", u"new"});
    Preview();
    Apply();
    EXPECT_EQ(processor.lastError(), PatternErrorText(CompilePattern(u"a(b", true)));
    EXPECT_FALSE(processor.lastError().empty());
    EXPECT_EQ(list.RowCount(), 1);  // left as it was
    EXPECT_EQ(Text(u"A1"), u"abc");

    // A malformed later rule is skipped; a good run clears the message.
    std::swap(rules[0], rules[1]);
    processor.SetReplaceParams(rules);
    Apply();
    EXPECT_EQ(processor.lastError(), u"");
    EXPECT_EQ(Text(u"A1"), u"aBc");

    processor.SetOperation(TextOperation::Extract);
    PatternRule extract;
    extract.findPattern = u"[";
    processor.SetExtractParams(extract);
    Apply();
    EXPECT_FALSE(processor.lastError().empty());
    EXPECT_EQ(Text(u"A1"), u"aBc");
}

TEST_F(TextProcessorTest, NoOperationDoesNothing) {
    sheet1.SetValue(u"A1", Variant(u"abc"));
    processor.SetRangeAddress(u"A1");
    list.rows.push_back({u"$Z$9", 0, u"old", u"new"});
    excel.ResetCalls();
    Preview();
    EXPECT_EQ(excel.TotalCalls(), 0);
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(processor.TransformText(u"abc"), u"");
}

// One apply is one step of the add-in's Undo, which gives each cell back what it held.
TEST_F(TextProcessorTest, AnApplyIsOneStepOfUndo) {
    CWriteJournal& journal = CWriteJournal::Instance();
    journal.Clear();
    sheet1.SetValue(u"A1", Variant(u"00123")).SetValue(u"A2", Variant(u"b"));
    processor.SetRangeAddress(u"A1:A2");
    Prefix(u"x");
    EXPECT_EQ(Apply(), 2);
    EXPECT_EQ(journal.UndoName(), u"Text");
    EXPECT_EQ(journal.Undo().restored, 2);
    EXPECT_EQ(Text(u"A1"), u"00123");
    EXPECT_EQ(Text(u"A2"), u"b");
    EXPECT_FALSE(journal.CanUndo());
    journal.Clear();
}

}  // namespace
}  // namespace gridmate
