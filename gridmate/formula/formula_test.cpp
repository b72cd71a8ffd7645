/*
 * Runs Formula::Parse on UTF-16 text and compares the tokens it yields, rendered as one string by
 * Describe, against expected strings. A parameterized suite covers where tokens start and end:
 * spaces as intersection, signs, scientific notation, literals, structured references, error
 * literals, stray or unterminated text, unbalanced parentheses, array constants and text that is
 * no formula. The single tests check several more things. Source is the trimmed input. Each Parse
 * replaces all earlier state. Tokens held elsewhere or in a copy survive a later parse. A formula
 * may parse a view of its own Source.
 */
#include "gridmate/formula/formula.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/formula_test_util.h"

namespace ExcelFormula {
namespace {

using testing::Describe;
using testing::Printable;

// One table row: the input text and the Describe output expected for it, where an empty tokens
// string means Parse produced no tokens at all.
struct ParseCase {
    // UTF-16 because Parse takes u16 text; the cases include tabs and line breaks, which must
    // reach the tokenizer unchanged.
    std::u16string formula;
    // Entries are joined by " | "; a start or stop of a subexpression, array or array row carries
    // no quoted text, every other entry shows its text exactly as the tokenizer cut it.
    std::string tokens;
};

// The fixture adds nothing; it only binds ParseCase as the parameter type for TEST_P.
class FormulaParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FormulaParseTest, GivesTokens) {
    // A new Formula per case, so no case depends on an earlier one; reuse is tested separately
    // below.
    Formula formula;
    formula.Parse(GetParam().formula);
    // Printable makes the input readable in the failure message, which matters for cases holding
    // \r, \n or \t.
    EXPECT_EQ(Describe(formula.Tokens()), GetParam().tokens) << Printable(GetParam().formula);
}

// Some expectations rest on case: "=TRUE" is a logical but "=true" is a range, so only upper case
// is recognised. "='abc'" with no "!" after the quote becomes Text, while "'O''Brien''s Q1'!A1:B2"
// stays one range with its doubled quotes kept. The empty cases show that spaces and tabs before
// "=" are skipped, but text not starting with "=" after them yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Tokens, FormulaParseTest,
    ::testing::Values(
        ParseCase{u"=SUM(A1,B1)", R"(Function.Start "SUM" | Operand.Range "A1" | Argument "," | )"
                                  R"(Operand.Range "B1" | Function.Stop)"},
        // A run of spaces between two operands is the intersection operator.
        ParseCase{u"=A1:B5   C3",
                  R"(Operand.Range "A1:B5" | OperatorInfix.Intersection " " | Operand.Range "C3")"},
        ParseCase{u"=SUM(A1) SUM(B1)",
                  R"(Function.Start "SUM" | Operand.Range "A1" | Function.Stop | )"
                  R"(OperatorInfix.Intersection " " | Function.Start "SUM" | Operand.Range "B1" | )"
                  R"(Function.Stop)"},
        ParseCase{u"=A1 (B1)",
                  R"(Operand.Range "A1" | OperatorInfix.Intersection " " | Subexpression.Start | )"
                  R"(Operand.Range "B1" | Subexpression.Stop)"},
        // Spaces after a start, before a stop or around an operator are only white space.
        ParseCase{u"=SUM( A1 )", R"(Function.Start "SUM" | Operand.Range "A1" | Function.Stop)"},
        ParseCase{u"=A1 + B1",
                  R"(Operand.Range "A1" | OperatorInfix.Math "+" | Operand.Range "B1")"},
        ParseCase{u"=  A1", R"(Operand.Range "A1")"},
        // Signs.
        ParseCase{u"=-A1", R"(OperatorPrefix "-" | Operand.Range "A1")"},
        ParseCase{u"=A1-1", R"(Operand.Range "A1" | OperatorInfix.Math "-" | Operand.Number "1")"},
        ParseCase{u"=+A1", R"(Operand.Range "A1")"},
        ParseCase{u"=1*-2", R"(Operand.Number "1" | OperatorInfix.Math "*" | OperatorPrefix "-" | )"
                            R"(Operand.Number "2")"},
        ParseCase{u"=1--2", R"(Operand.Number "1" | OperatorInfix.Math "-" | OperatorPrefix "-" | )"
                            R"(Operand.Number "2")"},
        ParseCase{u"=(+1)", R"(Subexpression.Start | Operand.Number "1" | Subexpression.Stop)"},
        ParseCase{u"=A1%-1",
                  R"(Operand.Range "A1" | OperatorPostfix "%" | OperatorInfix.Math "-" | )"
                  R"(Operand.Number "1")"},
        // An array constant is a left operand like any other.
        ParseCase{
            u"={1,2}+A1",
            R"(Array.Start | ArrayRow.Start | Operand.Number "1" | OperatorInfix.Union "," | )"
            R"(Operand.Number "2" | ArrayRow.Stop | Array.Stop | OperatorInfix.Math "+" | )"
            R"(Operand.Range "A1")"},
        ParseCase{u"={1}-1",
                  R"(Array.Start | ArrayRow.Start | Operand.Number "1" | ArrayRow.Stop | )"
                  R"(Array.Stop | OperatorInfix.Math "-" | Operand.Number "1")"},
        ParseCase{u"=SUM(A1)-1", R"(Function.Start "SUM" | Operand.Range "A1" | Function.Stop | )"
                                 R"(OperatorInfix.Math "-" | Operand.Number "1")"},
        // Scientific notation: the pattern wants one leading digit 1-9 before the fraction.
        ParseCase{u"=1.5E-3", R"(Operand.Number "1.5E-3")"},
        ParseCase{u"=1E+5*2",
                  R"(Operand.Number "1E+5" | OperatorInfix.Math "*" | Operand.Number "2")"},
        ParseCase{u"=10E+5",
                  R"(Operand.Number "10E" | OperatorInfix.Math "+" | Operand.Number "5")"},
        ParseCase{u"=A1E-3",
                  R"(Operand.Range "A1E" | OperatorInfix.Math "-" | Operand.Number "3")"},
        // Operators.
        ParseCase{u"=A1>=1",
                  R"(Operand.Range "A1" | OperatorInfix.Logical ">=" | Operand.Number "1")"},
        ParseCase{u"=A1<>B1",
                  R"(Operand.Range "A1" | OperatorInfix.Logical "<>" | Operand.Range "B1")"},
        ParseCase{u"=A1=B1",
                  R"(Operand.Range "A1" | OperatorInfix.Logical "=" | Operand.Range "B1")"},
        ParseCase{u"=2^3/4",
                  R"(Operand.Number "2" | OperatorInfix.Math "^" | Operand.Number "3" | )"
                  R"(OperatorInfix.Math "/" | Operand.Number "4")"},
        ParseCase{u"=A1&\"x\"",
                  R"(Operand.Range "A1" | OperatorInfix.Concatenation "&" | Operand.Text ""x"")"},
        ParseCase{u"=50%", R"(Operand.Number "50" | OperatorPostfix "%")"},
        // Literals keep their text exactly as written.
        ParseCase{u"=\"say \"\"hi\"\"\"&A1",
                  R"(Operand.Text ""say ""hi"""" | OperatorInfix.Concatenation "&" | )"
                  R"(Operand.Range "A1")"},
        ParseCase{u"=\"\"", R"(Operand.Text """")"},
        ParseCase{u"='O''Brien''s Q1'!A1:B2+1",
                  R"(Operand.Range "'O''Brien''s Q1'!A1:B2" | OperatorInfix.Math "+" | )"
                  R"(Operand.Number "1")"},
        ParseCase{u"=[Book 1.xlsx]Sheet1!$A$1", R"(Operand.Range "[Book 1.xlsx]Sheet1!$A$1")"},
        ParseCase{u"='C:\\Docs\\[Q (1).xlsx]Sales, East'!A1",
                  R"(Operand.Range "'C:\Docs\[Q (1).xlsx]Sales, East'!A1")"},
        // Structured references nest brackets; their commas are no argument separators.
        ParseCase{u"=SUM(Table1[[#This Row],[Qty]:[Price]],1)",
                  R"(Function.Start "SUM" | Operand.Range "Table1[[#This Row],[Qty]:[Price]]" | )"
                  R"(Argument "," | Operand.Number "1" | Function.Stop)"},
        ParseCase{u"=T[[#Data],[Q'[1']]]*2",
                  R"(Operand.Range "T[[#Data],[Q'[1']]]" | OperatorInfix.Math "*" | )"
                  R"(Operand.Number "2")"},
        ParseCase{u"='abc'", R"(Operand.Text "'abc'")"},
        ParseCase{u"=TRUE", R"(Operand.Logical "TRUE")"},
        ParseCase{u"=true", R"(Operand.Range "true")"},
        ParseCase{u"=#N/A", R"(Operand.Error "#N/A")"},
        ParseCase{u"=IF(A1,#DIV/0!,#NULL!)",
                  R"(Function.Start "IF" | Operand.Range "A1" | Argument "," | )"
                  R"(Operand.Error "#DIV/0!" | Argument "," | Operand.Error "#NULL!" | )"
                  R"(Function.Stop)"},
        // An unknown error literal swallows the rest of the formula.
        ParseCase{u"=#SPILL!+SUM(A1)", R"~(Operand.Range "#SPILL!+SUM(A1)")~"},
        // Unterminated literals become one operand.
        ParseCase{u"=\"abc", R"(Operand.Range ""abc")"},
        ParseCase{u"=SUM('Sheet 1", R"(Function.Start "SUM" | Operand.Range "'Sheet 1")"},
        // Text right before a quote, "#" or "{" cannot be placed.
        ParseCase{u"=A\"b\"", R"(Unexpected "A" | Operand.Text ""b"")"},
        ParseCase{u"=A1#", R"(Unexpected "A1" | Operand.Range "#")"},
        ParseCase{u"=x{1}",
                  R"(Unexpected "x" | Array.Start | ArrayRow.Start | Operand.Number "1" | )"
                  R"(ArrayRow.Stop | Array.Stop)"},
        // Commas outside a function are unions.
        ParseCase{u"=A1,B1",
                  R"(Operand.Range "A1" | OperatorInfix.Union "," | Operand.Range "B1")"},
        ParseCase{u"=SUM((A1,B1))",
                  R"(Function.Start "SUM" | Subexpression.Start | Operand.Range "A1" | )"
                  R"(OperatorInfix.Union "," | Operand.Range "B1" | Subexpression.Stop | )"
                  R"(Function.Stop)"},
        // Unbalanced parentheses.
        ParseCase{u"=SUM(1))", R"(Function.Start "SUM" | Operand.Number "1" | Function.Stop)"},
        ParseCase{u"=SUM(1", R"(Function.Start "SUM" | Operand.Number "1")"},
        ParseCase{u"=)A1", R"(Operand.Range "A1")"},
        // The placeholder of an unmatched closer is no neighbour: the spaces are no intersection.
        ParseCase{u"=A1) B1", R"(Operand.Range "A1" | Operand.Range "B1")"},
        // Array constants.
        ParseCase{
            u"={1,2;3,4}",
            R"(Array.Start | ArrayRow.Start | Operand.Number "1" | OperatorInfix.Union "," | )"
            R"(Operand.Number "2" | ArrayRow.Stop | Argument "," | ArrayRow.Start | )"
            R"(Operand.Number "3" | OperatorInfix.Union "," | Operand.Number "4" | )"
            R"(ArrayRow.Stop | Array.Stop)"},
        ParseCase{u"=SUM({\"a\";\"b\"})",
                  R"(Function.Start "SUM" | Array.Start | ArrayRow.Start | Operand.Text ""a"" | )"
                  R"(ArrayRow.Stop | Argument "," | ArrayRow.Start | Operand.Text ""b"" | )"
                  R"(ArrayRow.Stop | Array.Stop | Function.Stop)"},
        // Line breaks and tabs are ordinary characters inside the tokens that follow them.
        ParseCase{u"=SUM\r\n(\r\n\tA1,\r\n\tB1\r\n)",
                  R"(Function.Start "SUM\r\n" | Operand.Range "\r\n\tA1" | Argument "," | )"
                  R"(Operand.Range "\r\n\tB1\r\n" | Function.Stop)"},
        ParseCase{u"=A1\t+1",
                  R"(Operand.Range "A1\t" | OperatorInfix.Math "+" | Operand.Number "1")"},
        // No tokens at all.
        ParseCase{u"", ""}, ParseCase{u"=", ""}, ParseCase{u"  = \t", ""}, ParseCase{u" \t ", ""},
        ParseCase{u"A1+1", ""}, ParseCase{u"'=A1", ""}));

// Source keeps the input minus spaces and tabs at both ends: " \t=A1 \t" becomes "=A1".
TEST(FormulaTest, SourceIsTheTrimmedText) {
    Formula formula;
    formula.Parse(u" \t=A1 \t");
    // The trailing " \t" is gone as well as the leading one, so trimming works on both ends.
    EXPECT_EQ(formula.Source(), u"=A1");
    formula.Parse(u"\r\n=A1");  // line breaks are not trimmed, so this is no formula
    EXPECT_EQ(formula.Source(), u"\r\n=A1");
    // The line break stays first, so the text does not start with "=" and no tokens are made.
    EXPECT_TRUE(formula.Tokens().empty());
}

// Each call must discard the previous result, whether the new text has tokens or none.
TEST(FormulaTest, ParseReplacesEverything) {
    Formula formula;
    // Leaves an open call and an unterminated text literal behind, which the next parse must not
    // see.
    formula.Parse(u"=SUM(\"open");
    formula.Parse(u"=A1");
    EXPECT_EQ(Describe(formula.Tokens()), R"(Operand.Range "A1")");
    // A non-formula must clear the tokens rather than leave those of "=A1".
    formula.Parse(u"no formula");
    EXPECT_TRUE(formula.Tokens().empty());
    // With no tokens, FlattenTokens gets "=" alone, which is shorter than two characters and so
    // yields an empty string.
    EXPECT_TRUE(formula.Flatten().empty());
    // LayoutTokens returns empty when there are no units to lay out, whatever the two flags are.
    EXPECT_TRUE(formula.Layout(true, false).empty());
}

// No state of an unfinished literal or an open call may leak into the next parse.
TEST(FormulaTest, ParseStartsFromAnEmptyState) {
    Formula formula;
    // Leaves a call, a subexpression and a quoted sheet name all open.
    formula.Parse(u"=SUM((A1,'open");
    formula.Parse(u"=A1,B1");
    // Three separate tokens with the comma as a union is exactly what a fresh Formula gives for
    // "=A1,B1".
    EXPECT_EQ(Describe(formula.Tokens()),
              R"(Operand.Range "A1" | OperatorInfix.Union "," | Operand.Range "B1")");
}

// A formula parsed again and again, with more tokens, fewer or none, gives what a fresh one gives.
TEST(FormulaTest, ParsingAgainGivesWhatAFreshFormulaGives) {
    // The list alternates longer and shorter token lists, non-formulas, an empty formula, stray
    // closers and an unterminated literal. The last entry repeats the first, so a long history
    // ends on a case already seen fresh.
    const std::u16string texts[] = {u"=SUM(A1,B1)",
                                    u"=A1",
                                    u"=IF(A1>=2,\"x\",{1,2;3,4})*-B$2%",
                                    u"no formula",
                                    u"=1+2",
                                    u"=SUM(A1:B5   C3, ((1)))+ -'My Sheet'!A1",
                                    u"=",
                                    u"=))",
                                    u"=Table1[[#This Row],[Price]]&#N/A",
                                    u"=1.5E-3 + +2",
                                    u"=\"a",
                                    u"=SUM(A1,B1)"};
    // One formula carries every earlier parse, while a new one is made for each text below.
    Formula reused;
    for (const auto& text : texts) {
        reused.Parse(text);
        Formula fresh;
        fresh.Parse(text);
        // Comparing text by text names the input at which reuse first differs.
        EXPECT_EQ(Describe(reused.Tokens()), Describe(fresh.Tokens())) << Printable(text);
    }
}

// Tokens handed out, alone or with a copy of the formula, keep their texts and kinds when the
// formula parses another text.
TEST(FormulaTest, TokensHeldElsewhereOutliveTheNextParse) {
    Formula formula;
    formula.Parse(u"=SUM(A1,\"b\")");
    // Index 3 is the Text operand: after Function.Start, the A1 range and the Argument comma.
    const TokenPtr held = formula.Tokens()[3];
    // Replacing the token list must leave the handed-out pointer valid and unchanged.
    formula.Parse(u"=C2*3");
    EXPECT_EQ(Describe({held}), R"(Operand.Text ""b"")");
    EXPECT_EQ(Describe(formula.Tokens()),
              R"(Operand.Range "C2" | OperatorInfix.Math "*" | Operand.Number "3")");

    // The copy is taken after the second parse, so it must keep "=C2*3" while the original moves
    // on.
    const Formula copy = formula;
    formula.Parse(u"=-D4");
    // Two further parses, one shorter and one the same length, must not reach into the copy's
    // tokens.
    formula.Parse(u"=G5&H6");
    EXPECT_EQ(Describe(copy.Tokens()),
              R"(Operand.Range "C2" | OperatorInfix.Math "*" | Operand.Number "3")");
    // Flatten rebuilds the text from the copy's tokens, so it also shows the tokens are intact.
    EXPECT_EQ(copy.Flatten(), u"=C2*3");
    EXPECT_EQ(Describe(formula.Tokens()),
              R"(Operand.Range "G5" | OperatorInfix.Concatenation "&" | Operand.Range "H6")");
}

// The text given may be the formula's own source, or part of it.
TEST(FormulaTest, ParsesItsOwnSource) {
    Formula formula;
    // Source becomes "=A1+B2*C3" after trimming the outer spaces.
    formula.Parse(u" =A1+B2*C3 ");
    // The argument refers to the formula's own Source, which this parse replaces; the expected
    // result shows the input is read correctly anyway.
    formula.Parse(formula.Source());
    EXPECT_EQ(formula.Source(), u"=A1+B2*C3");
    // The first six characters of "=A1+B2*C3" are "=A1+B2", passed as a view into the storage
    // being replaced.
    formula.Parse(std::u16string_view(formula.Source()).substr(0, 6));
    EXPECT_EQ(formula.Source(), u"=A1+B2");
    // The tokens match the shortened text, so nothing from the longer source remains.
    EXPECT_EQ(Describe(formula.Tokens()),
              R"(Operand.Range "A1" | OperatorInfix.Math "+" | Operand.Range "B2")");
}

}  // namespace
}  // namespace ExcelFormula
