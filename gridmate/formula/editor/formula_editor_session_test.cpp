/*
 * Exercises FormulaEditorSession against a simulated Excel with two sheets. Each fixture test
 * links a WorksheetAccess to the simulated application and writes through a journal built on it.
 * The tests check what a window opens on, how text is laid out and flattened, writes and their
 * undo and redo, and the bracket check. The options test swaps in an in-memory settings backend
 * and restores the previous one at the end.
 */
#include "gridmate/formula/editor/formula_editor_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

namespace xl = excel;

// The fixture supplies excel, sheet1 and sheet2.
class FormulaEditorSessionTest : public ::testing::Test, public TwoSheetWorkbook {
  protected:
    // The access is linked in the constructor body, before any test uses it.
    FormulaEditorSessionTest() { access.Link(excel.Application()); }

    WorksheetAccess access;
    // Declared after access, so access is already constructed when the journal is built on it.
    CWriteJournal journal{access};
};

TEST_F(FormulaEditorSessionTest, OpensOnTheActiveCellsFormulaOrDisplayedValue) {
    sheet1.SetFormula(u"B4", u"=SUM(A1:A3)", Variant(6.0));
    sheet1.SetValue(u"C2", Variant(2.5));
    sheet1.Select(u"B4");
    auto session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->InitialText(), u"=SUM(A1:A3)");
    // The sheet name and absolute address are appended to the base caption in brackets.
    EXPECT_EQ(session->Caption(u"Formula Editor"), u"Formula Editor [Sheet1!$B$4]");

    sheet1.Select(u"C2");
    session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    // A constant opens as its displayed text, not as the number's formula.
    EXPECT_EQ(session->InitialText(), u"2.5");

    sheet1.Select(u"D9");
    session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    // An empty cell is still an active cell, so a session opens with empty text.
    EXPECT_EQ(session->InitialText(), u"");
}

TEST_F(FormulaEditorSessionTest, AMergedCellOpensOnItsWholeArea) {
    sheet1.Merge(u"B2:C3").SetFormula(u"B2", u"=1+1", Variant(2.0)).Select(u"B2");
    const auto session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    // The address of a merged cell covers the whole merged area.
    EXPECT_EQ(session->Address(), u"$B$2:$C$3");
}

TEST_F(FormulaEditorSessionTest, NoActiveCellOpensNothing) {
    // A failed ActiveCell member stands for Excel having no active cell.
    excel.FailMember(xlsim::ObjectKind::Application, xl::application::kActiveCell);
    EXPECT_FALSE(FormulaEditorSession::OpenOnActiveCell(access));
}

TEST_F(FormulaEditorSessionTest, TheCaptionKeepsTheTemplateWithoutASheet) {
    // A null cell is enough here, because Caption never touches the cell.
    const FormulaEditorSession session(DispatchRef(), u"=1", u"$A$1", u"");
    EXPECT_EQ(session.Caption(u"Formula Editor"), u"Formula Editor");
}

TEST_F(FormulaEditorSessionTest, LaysOutWithTheOptions) {
    FormulaEditorOptions options;
    // By default, the call's "(" goes on its own line and the arguments are tab-indented between
    // CRLF lines.
    EXPECT_EQ(FormulaEditorSession::LaidOut(u"=SUM(A1:A3)", options),
              u"=SUM\r\n(\r\n\tA1:A3\r\n)\r\n");
    options.newLineBeforeParenthesis = false;
    // With newLineBeforeParenthesis off, "(" stays on the name's line.
    EXPECT_EQ(FormulaEditorSession::LaidOut(u"=SUM(A1:A3)", options), u"=SUM(\r\n\tA1:A3\r\n)\r\n");
    // A constant gives no tokens and is shown as it is.
    EXPECT_EQ(FormulaEditorSession::LaidOut(u"2.5", options), u"2.5");
}

TEST_F(FormulaEditorSessionTest, TheLayoutOfTheEditorNeitherPilesUpNorReachesTheCell) {
    FormulaEditorOptions options;
    const std::u16string once = FormulaEditorSession::LaidOut(u"=IF(A1>0,SUM(B1:B3)*2,0)", options);
    // Laying out already laid-out text gives the same text, because WithoutLayout removes the
    // first layout before parsing.
    EXPECT_EQ(FormulaEditorSession::LaidOut(once, options), once);
    EXPECT_EQ(FormulaEditorSession::TextToWrite(once), u"=IF(A1>0,SUM(B1:B3)*2,0)");
    options.commaOnOwnLine = true;
    options.newLineBeforeParenthesis = false;
    // A layout produced under other options is fully replaced rather than mixed with the new one.
    EXPECT_EQ(FormulaEditorSession::LaidOut(once, options),
              FormulaEditorSession::LaidOut(u"=IF(A1>0,SUM(B1:B3)*2,0)", options));

    struct Case {
        std::u16string_view text;
        std::u16string_view written;
    };
    const Case cases[] = {
        // Line breaks and tabs inside strings and quoted sheet names are the user's.
        {u"=\"a\r\nb\"&\r\n\t'My\tSheet'!A1", u"=\"a\r\nb\"&'My\tSheet'!A1"},
        {u"=\"say \"\"hi\"\"\r\n\"\r\n&B1", u"=\"say \"\"hi\"\"\r\n\"&B1"},
        // A line break between two ranges is an intersection, as Excel reads it.
        {u"=SUM(A1:C3\r\nB2:B9)", u"=SUM(A1:C3 B2:B9)"},
        // A constant is a value: its line breaks stay.
        {u"first\r\nsecond", u"first\r\nsecond"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        // The text is printed when a case fails, to identify it.
        EXPECT_EQ(FormulaEditorSession::TextToWrite(c.text), c.written) << U16ToAscii(c.text);
    }
}

TEST_F(FormulaEditorSessionTest, ApplyWritesTheFlatTextToTheCellFixedAtOpening) {
    sheet1.SetFormula(u"B4", u"=SUM(A1:A3)", Variant(6.0)).Select(u"B4");
    auto session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    // The selection and the active workbook both change before Apply, and the write must still
    // reach Sheet1!B4.
    sheet2.Select(u"A1");
    excel.SetActiveWorkbook(excel.AddWorkbook(u"Other.xlsx"));
    EXPECT_TRUE(session->Apply(u"=MAX\r\n(\r\n\tA1:A3\r\n)\r\n", journal));
    // The laid-out editor text reaches the cell flattened.
    EXPECT_EQ(sheet1.FormulaAt(u"B4"), u"=MAX(A1:A3)");  // the layout stays in the editor
    EXPECT_TRUE(session->CanUndo(journal));

    // Undo restores the cell; Redo writes again.
    EXPECT_TRUE(journal.Undo().applied);
    EXPECT_EQ(sheet1.FormulaAt(u"B4"), u"=SUM(A1:A3)");
    EXPECT_TRUE(session->CanRedo(journal));
    EXPECT_TRUE(journal.Redo().applied);
    EXPECT_EQ(sheet1.FormulaAt(u"B4"), u"=MAX(A1:A3)");
}

TEST_F(FormulaEditorSessionTest, ApplyOfAConstantOrOfNothing) {
    sheet1.SetValue(u"C2", Variant(2.5)).Select(u"C2");
    auto session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    // "7" is not a formula and is written as a value. The cell then reads back as the number 7.0.
    EXPECT_TRUE(session->Apply(u"7", journal));
    EXPECT_EQ(sheet1.ValueAt(u"C2").AsDouble(), 7.0);
    // Applying "" clears the cell. This is a second action, so one Undo returns to 7, not to 2.5.
    EXPECT_TRUE(session->Apply(u"", journal));
    EXPECT_TRUE(sheet1.ValueAt(u"C2").IsEmpty());
    EXPECT_TRUE(journal.Undo().applied);
    EXPECT_EQ(sheet1.ValueAt(u"C2").AsDouble(), 7.0);
}

TEST_F(FormulaEditorSessionTest, ARejectedWriteReportsFailure) {
    sheet1.SetFormula(u"B4", u"=1", Variant(1.0)).Select(u"B4");
    auto session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    // Session opening already happened, so only the write fails.
    excel.FailMember(xlsim::ObjectKind::Range, xl::range::kFormula);
    EXPECT_FALSE(session->Apply(u"=2", journal));
    // A failed write leaves no step under this window's name.
    EXPECT_FALSE(session->CanUndo(journal));
}

TEST_F(FormulaEditorSessionTest, UndoIsOnlyForThisWindowsWrites) {
    sheet1.SetFormula(u"B4", u"=1", Variant(1.0)).Select(u"B4");
    auto first = FormulaEditorSession::OpenOnActiveCell(access);
    sheet1.Select(u"C5");
    auto second = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->Apply(u"=2", journal));
    // The first window's name ends in Sheet1!$B$4 and the second's in Sheet1!$C$5, so each sees
    // only its own last write.
    EXPECT_TRUE(first->CanUndo(journal));
    EXPECT_TRUE(second->Apply(u"=3", journal));
    // The journal's next undo is now the second window's write, whose name differs.
    EXPECT_FALSE(first->CanUndo(journal));
    EXPECT_TRUE(second->CanUndo(journal));
}

TEST_F(FormulaEditorSessionTest, TheCellTextFollowsUndoAndRedo) {
    sheet1.SetValue(u"C3", Variant(7.0)).Select(u"C3");
    auto session = FormulaEditorSession::OpenOnActiveCell(access);
    ASSERT_TRUE(session);
    sheet1.Select(u"A1");  // the window keeps its cell
    // The user's spaces reach the tokenizer, and Flatten drops them, as the next check expects.
    ASSERT_TRUE(session->Apply(u"=SUM( 1 , 2 )", journal));
    EXPECT_EQ(session->CellText(access), u"=SUM(1,2)");
    EXPECT_TRUE(journal.Undo().applied);
    // After Undo, the cell is a constant again and shows its displayed value "7".
    EXPECT_EQ(session->CellText(access), u"7");
    EXPECT_TRUE(session->CanRedo(journal));
    EXPECT_TRUE(journal.Redo().applied);
    EXPECT_EQ(session->CellText(access), u"=SUM(1,2)");
}

TEST(FormulaEditorSessionBracketsTest, UnbalancedBracketsAreWhatTheWindowAsksAbout) {
    // The layout around "(" and ")" does not unbalance anything.
    EXPECT_FALSE(FormulaEditorSession::HasUnbalancedBrackets(u"=SUM\r\n(\r\n\tA1:A3\r\n)"));
    // These are slips other than bracket problems, such as an unknown function or a wrong argument
    // count, and they do not count.
    EXPECT_FALSE(FormulaEditorSession::HasUnbalancedBrackets(u"=FOO(1)+ABS(1,2)"));  // slips only
    // The "(" inside the string and the ")" inside the quoted sheet name are not brackets. The
    // non-ASCII characters run through the surrogate-pair path of ToUtf8.
    EXPECT_FALSE(FormulaEditorSession::HasUnbalancedBrackets(u"=\"\u00e9(\U0001F600\"&'a)'!A1"));
    EXPECT_TRUE(FormulaEditorSession::HasUnbalancedBrackets(u"=SUM(A1"));
    // A brace closed by a parenthesis is unbalanced.
    EXPECT_TRUE(FormulaEditorSession::HasUnbalancedBrackets(u"={1,2)"));
    EXPECT_TRUE(FormulaEditorSession::HasUnbalancedBrackets(u"=\"\u00e9"));
    // A quoted sheet name without its closing apostrophe is unbalanced.
    EXPECT_TRUE(FormulaEditorSession::HasUnbalancedBrackets(u"='Sheet 1!A1"));
    // Constants are values, whatever brackets they hold.
    EXPECT_FALSE(FormulaEditorSession::HasUnbalancedBrackets(u"see (note"));
    EXPECT_FALSE(FormulaEditorSession::HasUnbalancedBrackets(u"it's"));
    EXPECT_FALSE(FormulaEditorSession::HasUnbalancedBrackets(u""));
}

TEST(FormulaEditorOptionsTest, LoadsTheEightOptionsWithTheirDefaults) {
    CSettingsStore& settings = CSettingsStore::Instance();
    // The previous backend is kept so the shared settings instance can be restored for other
    // tests.
    const auto previous = settings.SetBackend(std::make_shared<CMemorySettingsBackend>());
    FormulaEditorOptions options = FormulaEditorOptions::Load(settings);
    EXPECT_TRUE(options.folding && options.currentLineHighlight && options.functionTips &&
                options.lineNumbers && options.autocompletion && options.newLineBeforeParenthesis);
    // Wrap and commaOnOwnLine are the only options that default to off.
    EXPECT_FALSE(options.wrap || options.commaOnOwnLine);
    // This key is the one that feeds newLineBeforeParenthesis.
    settings.SetBool(formula_editor_keys::kNewLineAfterParenthesis, false);
    settings.SetBool(formula_editor_keys::kWrap, true);
    options = FormulaEditorOptions::Load(settings);
    EXPECT_FALSE(options.newLineBeforeParenthesis);
    EXPECT_TRUE(options.wrap);
    // The backend is restored only on this path, since the EXPECT checks do not end the test
    // early.
    settings.SetBackend(previous);
}

}  // namespace
}  // namespace gridmate
