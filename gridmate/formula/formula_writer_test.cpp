#include "gridmate/formula/formula_writer.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "gridmate/formula/formula.h"
#include "testing/formula_test_util.h"

namespace ExcelFormula {
namespace {

using testing::Printable;

// Each line followed by a line break, as Layout writes them.
std::u16string Lines(std::initializer_list<std::u16string_view> lines) {
    std::u16string out;
    for (const auto line : lines) {
        out += line;
        out += u"\r\n";
    }
    return out;
}

std::u16string LayoutOf(std::u16string_view text, bool newLineBeforeParenthesis = true,
                        bool commaOnOwnLine = false) {
    Formula formula;
    formula.Parse(text);
    return formula.Layout(newLineBeforeParenthesis, commaOnOwnLine);
}

std::u16string FlattenOf(std::u16string_view text) {
    Formula formula;
    formula.Parse(text);
    return formula.Flatten();
}

struct LayoutCase {
    std::u16string formula;
    bool newLineBeforeParenthesis;
    bool commaOnOwnLine;
    std::u16string layout;
};

class FormulaLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FormulaLayoutTest, LaysOut) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(Printable(LayoutOf(c.formula, c.newLineBeforeParenthesis, c.commaOnOwnLine)),
              Printable(c.layout))
        << Printable(c.formula);
}

constexpr std::u16string_view kWorked = u"=IF(A1>0,SUM(B1:B3)*2,0)";

INSTANTIATE_TEST_SUITE_P(
    WorkedExample, FormulaLayoutTest,
    ::testing::Values(LayoutCase{std::u16string(kWorked), true, false,
                                 Lines({u"=IF", u"(", u"\tA1>0,", u"\tSUM", u"\t(", u"\t\tB1:B3",
                                        u"\t)", u"\t*2,", u"\t0", u")"})},
                      LayoutCase{std::u16string(kWorked), false, false,
                                 Lines({u"=IF(", u"\tA1>0,", u"\tSUM(", u"\t\tB1:B3", u"\t)",
                                        u"\t*2,", u"\t0", u")"})},
                      LayoutCase{std::u16string(kWorked), true, true,
                                 Lines({u"=IF", u"(", u"\tA1>0", u"\t,", u"\tSUM", u"\t(",
                                        u"\t\tB1:B3", u"\t)", u"\t*2", u"\t,", u"\t0", u")"})},
                      LayoutCase{std::u16string(kWorked), false, true,
                                 Lines({u"=IF(", u"\tA1>0", u"\t,", u"\tSUM(", u"\t\tB1:B3", u"\t)",
                                        u"\t*2", u"\t,", u"\t0", u")"})}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FormulaLayoutTest,
    ::testing::Values(
        LayoutCase{u"=A1+B1", true, false, Lines({u"=A1+B1"})},
        LayoutCase{u"=5", true, false, Lines({u"=5"})},
        // An operator that is the last token joins the line before it.
        LayoutCase{u"=A1+", true, false, Lines({u"=A1+"})},
        // A first token that joins has no line break to take back.
        LayoutCase{u"=*A1", true, false, Lines({u"=*A1"})},
        // An operand joins the union "," before it, as it joins any operator.
        LayoutCase{u"=,A1", true, false, Lines({u"=,A1"})},
        LayoutCase{u"=A1,B1", true, false, Lines({u"=A1,B1"})},
        LayoutCase{u"=(A1,B1)", true, false, Lines({u"=(", u"\tA1,B1", u")"})},
        LayoutCase{u"=SUM(A1),B1", false, false, Lines({u"=SUM(", u"\tA1", u"),B1"})},
        // An operator before a call stays on its own line; after a stop it starts a new line.
        LayoutCase{u"=1+SUM(2)", false, false, Lines({u"=1", u"+", u"SUM(", u"\t2", u")"})},
        LayoutCase{u"=(1)&2", true, false, Lines({u"=(", u"\t1", u")", u"&2"})},
        // A subexpression has no name, so there is no line break before its parenthesis.
        LayoutCase{u"=(A1,B1)", true, true, Lines({u"=(", u"\tA1", u"\t,B1", u")"})},
        LayoutCase{u"=-A1%", true, false, Lines({u"=-", u"A1", u"%"})},
        LayoutCase{u"=A1 B1", true, false, Lines({u"=A1 B1"})},
        // A name ending in a line break gets no second one.
        LayoutCase{u"=SUM\r\n(1)", true, false, Lines({u"=SUM", u"(", u"\t1", u")"})},
        // An unclosed call leaves its arguments indented.
        LayoutCase{u"=SUM(1", false, false, Lines({u"=SUM(", u"\t1"})},
        // A ";" that closes a call ends the line like a comma.
        LayoutCase{u"=SUM(1;2)", true, false, Lines({u"=SUM", u"(", u"\t1;", u"2", u")"})}));

// An array constant is one unit on one line, braces to braces.
INSTANTIATE_TEST_SUITE_P(
    ArrayConstants, FormulaLayoutTest,
    ::testing::Values(LayoutCase{u"={1,2;3,4}", true, true, Lines({u"={1,2;3,4}"})},
                      LayoutCase{u"={1}*2", true, false, Lines({u"={1}*2"})},
                      LayoutCase{u"=SUM({1,2,3}*{4;5;6})", true, false,
                                 Lines({u"=SUM", u"(", u"\t{1,2,3}*{4;5;6}", u")"})},
                      LayoutCase{u"=INDEX({1,2;3,4},2,1)", false, true,
                                 Lines({u"=INDEX(", u"\t{1,2;3,4}", u"\t,", u"\t2", u"\t,", u"\t1",
                                        u")"})},
                      LayoutCase{u"={1,2", true, false, Lines({u"={1,2"})}));

TEST(FormulaLayoutTest, NoTokensGiveNoText) {
    EXPECT_EQ(LayoutOf(u"A1+1"), u"");
    EXPECT_EQ(LayoutOf(u" "), u"");
    EXPECT_EQ(LayoutTokens({}, true, true), u"");
}

TEST(FormulaLayoutTest, StopWithoutStartNeverIndentsBelowZero) {
    const auto token = [](std::u16string text, TokenType type, TokenSubtype subtype) {
        return std::make_shared<Token>(Token{std::move(text), type, subtype});
    };
    const TokenList tokens = {
        token({}, TokenType::Function, TokenSubtype::Stop),
        token(u"F", TokenType::Function, TokenSubtype::Start),
        token(u"x", TokenType::Operand, TokenSubtype::Range),
        nullptr,
        token({}, TokenType::Function, TokenSubtype::Stop),
        token(u"y", TokenType::Operand, TokenSubtype::Range),
    };
    // The stray stop lowers the level to -1, so the call's argument sits at level 0.
    EXPECT_EQ(Printable(LayoutTokens(tokens, false, false)),
              Printable(Lines({u"=)", u"F(", u"x", u")", u"y"})));
    EXPECT_EQ(FlattenTokens(tokens), u"=)F(x)y");
}

// Layout reads what the editor shows: the old line breaks stay inside the tokens and new ones
// are added, so laying out twice differs from laying out once, while Flatten keeps the text.
TEST(FormulaLayoutTest, LayingOutTwiceKeepsTheOldBreaks) {
    const std::u16string once = LayoutOf(u"=SUM(A1,B1)");
    ASSERT_EQ(once, Lines({u"=SUM", u"(", u"\tA1,", u"\tB1", u")"}));
    EXPECT_NE(LayoutOf(once), once);
    EXPECT_NE(LayoutOf(once).find(u"SUM\r\n("), std::u16string::npos);
    EXPECT_EQ(FlattenOf(once), once);
}

struct FlattenCase {
    std::u16string formula;
    std::u16string flat;
};

class FormulaFlattenTest : public ::testing::TestWithParam<FlattenCase> {};

TEST_P(FormulaFlattenTest, Flattens) {
    EXPECT_EQ(Printable(FlattenOf(GetParam().formula)), Printable(GetParam().flat))
        << Printable(GetParam().formula);
}

INSTANTIATE_TEST_SUITE_P(Differences, FormulaFlattenTest,
                         ::testing::Values(FlattenCase{u"=SUM( A1 , B1 )", u"=SUM(A1,B1)"},
                                           FlattenCase{u" \t=A1 + B1\t ", u"=A1+B1"},
                                           FlattenCase{u"=+A1", u"=A1"},
                                           FlattenCase{u"=(+1)", u"=(1)"},
                                           FlattenCase{u"=SUM(1))", u"=SUM(1)"},
                                           FlattenCase{u"=A1:B5   C3", u"=A1:B5 C3"},
                                           FlattenCase{u"={ 1 , 2 ; 3 , 4 }", u"={1,2;3,4}"},
                                           FlattenCase{u"no formula", u""}));

// Texts that come back exactly as written.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, FormulaFlattenTest,
    ::testing::Values(
        FlattenCase{u"={1,2;3,4}", u"={1,2;3,4}"},
        FlattenCase{u"={\"a\";\"b\"}", u"={\"a\";\"b\"}"},
        FlattenCase{u"={-1,\"x\";TRUE,#N/A}", u"={-1,\"x\";TRUE,#N/A}"},
        FlattenCase{u"=SUM({1,2,3}*{4;5;6})", u"=SUM({1,2,3}*{4;5;6})"},
        FlattenCase{u"=INDEX({1,2;3,4},2,1)", u"=INDEX({1,2;3,4},2,1)"},
        FlattenCase{u"=SUM(\r\n\tA1,\r\n\tB1)", u"=SUM(\r\n\tA1,\r\n\tB1)"},
        FlattenCase{u"=\"a \"\"b\"\"\"&'My Sheet'!A1", u"=\"a \"\"b\"\"\"&'My Sheet'!A1"},
        FlattenCase{u"=IF(A1>=1,\"yes\",#N/A)", u"=IF(A1>=1,\"yes\",#N/A)"},
        FlattenCase{u"=-A1%*1.5E-3", u"=-A1%*1.5E-3"},
        FlattenCase{u"=SUM(Table1[[#This Row],[Price]])", u"=SUM(Table1[[#This Row],[Price]])"},
        FlattenCase{u"=#SPILL! + 1", u"=#SPILL! + 1"}));

// The editor writes the flat text back and reads it again: whatever the text, the second round
// gives what the first gave.
class FormulaSettlesTest : public ::testing::TestWithParam<FlattenCase> {};

TEST_P(FormulaSettlesTest, InOneRound) {
    const std::u16string flat = FlattenOf(GetParam().formula);
    EXPECT_EQ(Printable(flat), Printable(GetParam().flat)) << Printable(GetParam().formula);
    EXPECT_EQ(Printable(FlattenOf(flat)), Printable(flat)) << Printable(GetParam().formula);
}

INSTANTIATE_TEST_SUITE_P(
    BrokenText, FormulaSettlesTest,
    ::testing::Values(
        // A ";" outside braces closes whatever is open and stays the one closer written for it.
        FlattenCase{u"=((;1)", u"=((;1)"}, FlattenCase{u"=SUM(1;2)", u"=SUM(1;2)"},
        FlattenCase{u"=F(G(;", u"=F(G(;"},
        // The tokenizer trims blanks at the end, so they are not written; nor is a formula of
        // nothing else.
        FlattenCase{u"=A1\t)", u"=A1"}, FlattenCase{u"=)\t)", u""},
        // A space keeps apart a name and what would run into it once the ")" or space between
        // them is gone: an unexpected token, a quote, an apostrophe, "#", "{", or a sign that
        // would be read as part of a number.
        FlattenCase{u"=1 a b\"x\"", u"=1 a b\"x\""}, FlattenCase{u"=2 b6)36#N/A", u"=2 b6 36#N/A"},
        FlattenCase{u"=1 x)'S'!A1", u"=1 x 'S'!A1"}, FlattenCase{u"=1 0 {1}", u"=1 0 {1}"},
        FlattenCase{u"=a 1E )+\"x\"", u"=a 1E +\"x\""}, FlattenCase{u"=7))2E++3", u"=7 2E++3"}));

}  // namespace
}  // namespace ExcelFormula
