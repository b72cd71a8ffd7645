/*
 * Tests FormulaLexer with the function keyword list and a fake editor document. Style cases are
 * built from pieces: their texts are joined into the formula, and each piece's style is repeated
 * once per byte into the expected string. On a mismatch both strings are printed byte by byte.
 * Further tests check that SetKeywords replaces the set and ignores case, that Lex writes the same
 * styles as Styles, and that fold depths and headers follow the nesting.
 */
#include "shared/formula_lexer.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shared/function_table.h"
#include "testing/fake_lexer_document.h"

namespace gridmate {
namespace {

using testing::FakeLexerDocument;

// Built from FunctionKeywordList, so the calls in these cases style as kFunction only if that list
// holds their names.
FormulaLexer KeywordLexer() {
    FormulaLexer lexer;
    lexer.SetKeywords(FunctionKeywordList());
    return lexer;
}

// A run of text and the style every one of its bytes must get.
struct Piece {
    std::string_view text;
    char style;
};

struct StyleCase {
    const char* what;
    std::vector<Piece> pieces;
};

constexpr char kOp = FormulaStyle::kOperator;
constexpr char kFn = FormulaStyle::kFunction;
constexpr char kRef = FormulaStyle::kReference;
constexpr char kNum = FormulaStyle::kNumber;
constexpr char kStr = FormulaStyle::kString;
constexpr char kErr = FormulaStyle::kError;
constexpr char kLog = FormulaStyle::kLogical;
constexpr char kName = FormulaStyle::kName;
constexpr char kNone = FormulaStyle::kDefault;

// Prints each byte as "char:style" so a failing case shows where the styles part.
std::string Describe(std::string_view text, const std::string& styles) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += std::string(1, text[i]) + ":" + std::to_string(static_cast<int>(styles[i])) + " ";
    }
    return out;
}

// Some cases rest on neighbours: A, $C, 2 and $5 are references only because each stands beside a
// range colon. LOG10 is a cell (three letters, row 10) unless it is called. MYUDF falls back to
// kName because it is not in the keyword list. An unterminated string takes every byte up to the
// end. Line breaks and the intersection space stay kNone.
TEST(FormulaLexerTest, StylesEachPartOfAFormula) {
    const std::vector<StyleCase> cases = {
        {"function",
         {{"=", kOp},
          {"SUM", kFn},
          {"(", kOp},
          {"A1", kRef},
          {":", kOp},
          {"A3", kRef},
          {")", kOp}}},
        {"nested call",
         {{"=", kOp},
          {"IF", kFn},
          {"(", kOp},
          {"A1", kRef},
          {">=", kOp},
          {"0", kNum},
          {",", kOp},
          {"ROUND", kFn},
          {"(", kOp},
          {"B1", kRef},
          {",", kOp},
          {"2", kNum},
          {")", kOp},
          {",", kOp},
          {"0", kNum},
          {")", kOp}}},
        {"string with doubled quotes",
         {{"=", kOp},
          {"CONCATENATE", kFn},
          {"(", kOp},
          {"\"say \"\"hi\"\", (1)\"", kStr},
          {",", kOp},
          {"A1", kRef},
          {")", kOp}}},
        {"sheet-qualified references",
         {{"=", kOp},
          {"'My ''Q1'' (old)'!$A$1", kRef},
          {":", kOp},
          {"B2", kRef},
          {"+", kOp},
          {"Sheet2!C3", kRef},
          {"-", kOp},
          {"[Book1.xlsx]Data!$D$4", kRef}}},
        {"error literals",
         {{"=", kOp},
          {"IFERROR", kFn},
          {"(", kOp},
          {"A1", kRef},
          {"/", kOp},
          {"B1", kRef},
          {",", kOp},
          {"#DIV/0!", kErr},
          {")", kOp},
          {"&", kOp},
          {"#n/a", kErr}}},
        {"array constant",
         {{"=", kOp},
          {"{", kOp},
          {"1", kNum},
          {",", kOp},
          {"\"a\"", kStr},
          {";", kOp},
          {"TRUE", kLog},
          {",", kOp},
          {"#N/A", kErr},
          {"}", kOp}}},
        {"numbers with exponents",
         {{"=", kOp},
          {"1.5E-3", kNum},
          {"*", kOp},
          {"2e+10", kNum},
          {"/", kOp},
          {".5", kNum},
          {"^", kOp},
          {"3E2", kNum}}},
        {"percent", {{"=", kOp}, {"A1", kRef}, {"*", kOp}, {"15", kNum}, {"%", kOp}}},
        {"lower-case call and logical",
         {{"=", kOp}, {"sum", kFn}, {"(", kOp}, {"false", kLog}, {")", kOp}}},
        {"unknown function and defined name",
         {{"=", kOp}, {"MYUDF", kName}, {"(", kOp}, {"TaxRate", kName}, {")", kOp}}},
        {"whole columns and rows",
         {{"=", kOp},
          {"SUM", kFn},
          {"(", kOp},
          {"A", kRef},
          {":", kOp},
          {"$C", kRef},
          {",", kOp},
          {"2", kRef},
          {":", kOp},
          {"$5", kRef},
          {")", kOp}}},
        {"a cell-like name is a function when called",
         {{"=", kOp}, {"LOG10", kFn}, {"(", kOp}, {"LOG10", kRef}, {")", kOp}}},
        {"function name on the line above its parenthesis",
         {{"=", kOp},
          {"SUM", kFn},
          {"\r\n", kNone},
          {"(", kOp},
          {"\r\n\t", kNone},
          {"A1", kRef},
          {":", kOp},
          {"A3", kRef},
          {"\r\n", kNone},
          {")", kOp},
          {"\r\n", kNone}}},
        {"dotted function and intersection",
         {{"=", kOp},
          {"NORM.S.DIST", kFn},
          {"(", kOp},
          {"A1", kRef},
          {":", kOp},
          {"B5", kRef},
          {" ", kNone},
          {"B2", kRef},
          {",", kOp},
          {"TRUE", kLog},
          {")", kOp}}},
        {"structured reference and spill",
         {{"=", kOp},
          {"SUM", kFn},
          {"(", kOp},
          {"Table1[[#Headers],[Amount]]", kRef},
          {")", kOp},
          {"+", kOp},
          {"A1#", kRef}}},
        {"comparators", {{"=", kOp}, {"A1", kRef}, {"<>", kOp}, {"\"x\"", kStr}}},
        {"unterminated string", {{"=", kOp}, {"\"abc,(", kStr}}},
        {"unicode sheet name",
         {{"=", kOp},
          {"'Gr\xC3\xB6\xC3\x9F"
           "e'!A1",
           kRef},
          {"&", kOp},
          {"\"\xE2\x82\xAC\"", kStr}}},
    };
    // One lexer serves all cases, since Styles is const.
    const FormulaLexer lexer = KeywordLexer();
    for (const StyleCase& c : cases) {
        std::string text;
        std::string expected;
        // The expected string grows by piece.text.size() bytes of the piece's style, which keeps
        // it the same length as the text.
        for (const Piece& piece : c.pieces) {
            text += piece.text;
            expected += std::string(piece.text.size(), piece.style);
        }
        const std::string styles = lexer.Styles(text);
        EXPECT_EQ(styles, expected) << c.what << "\n got:  " << Describe(text, styles)
                                    << "\n want: " << Describe(text, expected);
    }
}

// A fresh lexer has no keywords, so even SUM styles as a name. The list may use any blanks and any
// case, and a second SetKeywords drops SUM again.
TEST(FormulaLexerTest, KeywordsComeFromTheList) {
    FormulaLexer lexer;
    EXPECT_EQ(lexer.Styles("=SUM(1)")[1], kName);
    lexer.SetKeywords("  sum\tmax\r\n");
    EXPECT_EQ(lexer.Styles("=SUM(1)")[1], kFn);
    EXPECT_EQ(lexer.Styles("=Max(1)")[1], kFn);
    EXPECT_EQ(lexer.Styles("=MIN(1)")[1], kName);
    lexer.SetKeywords("min");
    EXPECT_EQ(lexer.Styles("=SUM(1)")[1], kName);
}

// The string spans a CR LF. The fake must report no out-of-range write, and the bytes written must
// equal what Styles gives for the same text.
TEST(FormulaLexerTest, StylesTheWholeDocument) {
    FakeLexerDocument document("=SUM(\"a\r\nb\",C1)\r\n+1");
    KeywordLexer().Lex(document);
    EXPECT_FALSE(document.WroteOutOfRange());
    const std::string expected = KeywordLexer().Styles(document.Text());
    ASSERT_EQ(document.StylesWritten().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(document.StylesWritten()[i], expected[i]) << "at " << i;
    }
}

// depths holds the nesting depth at the start of each line; headers lists the lines whose level
// carries the header flag.
struct FoldCase {
    const char* text;
    std::vector<int> depths;
    std::vector<size_t> headers;
};

TEST(FormulaLexerTest, FoldLevelsFollowTheNesting) {
    const std::vector<FoldCase> cases = {
        // The default layout of =IF(A1>0,SUM(B1:B3)*2,0).
        {"=IF\r\n(\r\n\tA1>0,\r\n\tSUM\r\n\t(\r\n\t\tB1:B3\r\n\t)\r\n\t*2,\r\n\t0\r\n)\r\n",
         {0, 0, 1, 1, 1, 2, 2, 1, 1, 1, 0},
         {1, 4}},
        // The same with the parenthesis after the name, and an array constant.
        {"=IF(\r\n\tA1>0,\r\n\tSUM({1,\r\n2}),\r\n\t0\r\n)", {0, 1, 1, 3, 1, 1}, {0, 2}},
        // Calls closed on their own line fold nothing.
        {"=SUM(1,(2))\n+MAX(3)", {0, 0}, {}},
        // Surplus closers never take a level below the base; a line that closes one call and
        // opens another is no header.
        {"=SUM(1)))\n)\n(\n2),(\n3", {0, 0, 0, 1, 1}, {2}},
        // A parenthesis in a string or sheet name is no nesting; CR alone ends a line too.
        {"=LEN(\r\"(\"\r&'a(b'!A1)", {0, 1, 1}, {0}},
        {"", {0}, {}},
    };
    // A fresh lexer per case shows that Lex keeps no state from one run to the next.
    for (const FoldCase& c : cases) {
        FakeLexerDocument document(c.text);
        KeywordLexer().Lex(document);
        EXPECT_FALSE(document.WroteOutOfRange()) << c.text;
        // Even the empty text has one line, which must receive a level.
        ASSERT_EQ(document.LineCount(), c.depths.size()) << c.text;
        std::vector<int> depths;
        std::vector<size_t> headers;
        for (size_t line = 0; line < document.LineCount(); ++line) {
            ASSERT_NE(document.Levels()[line], FakeLexerDocument::kNoLevel) << c.text;
            depths.push_back(document.Depth(line));
            if (document.IsHeader(line)) {
                headers.push_back(line);
            }
        }
        EXPECT_EQ(depths, c.depths) << c.text;
        EXPECT_EQ(headers, c.headers) << c.text;
    }
}

}  // namespace
}  // namespace gridmate
