/*
 * Tests DiagnoseFormula and DiagnosticAt from tables of cases. Each case pairs a formula with the
 * diagnostics expected, in text order. Each expected diagnostic gives its kind, byte start, length
 * and a fragment that must appear in the message. A second test checks that IsUnbalanced holds for
 * the bracket and quote kinds and not for the function checks. A third moves a caret across two
 * diagnostics to check which one DiagnosticAt returns, including the position just past each.
 */
#include "shared/formula_diagnostics.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gridmate {
namespace {

using Kind = DiagnosticKind;

// One expected diagnostic; messagePart only has to occur somewhere in the message, so the wording
// around it may change freely.
struct Expected {
    Kind kind;
    size_t start;
    size_t length;
    std::string messagePart;
};

struct DiagnosticCase {
    std::string text;
    std::vector<Expected> expected;
};

// Ranges are byte offsets into the text. In "=VLOOKUP(A1,,2)" bytes 11 and 12 are the two commas
// around the empty argument, hence start 11, length 2. In "=VLOOKUP(A1,B:C)" byte 15 is the
// closing parenthesis, where the third argument is absent. In "=ABS(1,2)" the mark covers the
// comma at 6 and the surplus argument. In the laid-out VLOOKUP case the mark runs from the comma
// at 16 through the blanks to the next comma at 20.
TEST(FormulaDiagnosticsTest, MarksWhatExcelWouldRejectOrWhatIsLikelyASlip) {
    const std::vector<DiagnosticCase> cases = {
        {"=SUM(A1", {{Kind::UnmatchedOpening, 4, 1, "never closed"}}},
        {"=SUM(A1))", {{Kind::UnmatchedClosing, 8, 1, "closes nothing"}}},
        {"={1,2)",
         {{Kind::UnmatchedOpening, 1, 1, "brace is never closed"},
          {Kind::UnmatchedClosing, 5, 1, "does not close the brace"}}},
        {"=\"abc", {{Kind::UnterminatedString, 1, 4, "double quote"}}},
        {"='My Sheet!A1", {{Kind::UnterminatedName, 1, 12, "apostrophe"}}},
        {"=Table1[Col", {{Kind::UnterminatedName, 1, 10, "bracket"}}},
        {"=FOO(1)+SUMM(A1)",
         {{Kind::UnknownFunction, 1, 3, "FOO is not a known"},
          {Kind::UnknownFunction, 8, 4, "SUMM is not a known"}}},
        {"=VLOOKUP(A1,,2)",
         {{Kind::MissingArgument, 11, 2, "VLOOKUP needs a value for table_array"}}},
        {"=VLOOKUP(A1,B:C)", {{Kind::MissingArgument, 15, 1, "col_index_num"}}},
        {"=VLOOKUP(A1,)", {{Kind::MissingArgument, 11, 2, "table_array"}}},
        {"=SUM()", {{Kind::MissingArgument, 4, 2, "number1"}}},
        {"=ABS(1,2)", {{Kind::TooManyArguments, 6, 2, "ABS takes at most 1 argument."}}},
        {"=IF(A1,1,2,3)", {{Kind::TooManyArguments, 10, 2, "at most 3 arguments"}}},
        // What is fine: optional arguments left out or empty, repeated tails, calls without
        // arguments, the second form of a function, brackets inside texts and names, any case.
        {"=IF(A1,,)", {}},
        {"=SUM(1,2,3,4,5,6,7,8,9)", {}},
        {"=NOW()+PI( )", {}},
        {"=LOOKUP(1,A:A,B:B)", {}},
        {"=SUMIFS(A:A,B:B,1,C:C,\"x\")", {}},
        {"=SUM(\"(\",')'!A1,{1,2;3,4})", {}},
        {"=sum(1)+Vlookup(1,A:B,2)", {}},
        {"=SUM(FOO(1),)", {{Kind::UnknownFunction, 5, 3, "FOO"}}},
        // The same checks on a laid-out formula: the name stands on the line above its call.
        {"=VLOOKUP\r\n(\r\n\tA1,\r\n\t,\r\n\t2\r\n)\r\n",
         {{Kind::MissingArgument, 16, 5, "table_array"}}},
        {"=IF\r\n(\r\n\tA1>0,\r\n\tSUM\r\n\t(\r\n\t\tB1:B3\r\n\t\r\n",
         {{Kind::UnmatchedOpening, 5, 1, ""}, {Kind::UnmatchedOpening, 23, 1, ""}}},
    };
    // A count mismatch fails ASSERT_EQ and ends the whole test, so the index loop never reads past
    // either vector; the cases after it then go unchecked.
    for (const DiagnosticCase& c : cases) {
        const std::vector<FormulaDiagnostic> found = DiagnoseFormula(c.text);
        ASSERT_EQ(found.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < found.size(); ++i) {
            const Expected& want = c.expected[i];
            EXPECT_EQ(found[i].kind, want.kind) << c.text << " #" << i;
            EXPECT_EQ(found[i].start, want.start) << c.text << " #" << i;
            EXPECT_EQ(found[i].length, want.length) << c.text << " #" << i;
            EXPECT_NE(found[i].message.find(want.messagePart), std::string::npos)
                << c.text << " #" << i << ": " << found[i].message;
        }
    }
}

// front() assumes each formula yields at least one diagnostic. FOO is an unknown function and
// ABS() lacks an argument, so neither counts as unbalanced.
TEST(FormulaDiagnosticsTest, UnbalancedKindsAreTheOnesExcelRefuses) {
    EXPECT_TRUE(DiagnoseFormula("=(1").front().IsUnbalanced());
    EXPECT_TRUE(DiagnoseFormula("=1)").front().IsUnbalanced());
    EXPECT_TRUE(DiagnoseFormula("=\"1").front().IsUnbalanced());
    EXPECT_FALSE(DiagnoseFormula("=FOO(1)").front().IsUnbalanced());
    EXPECT_FALSE(DiagnoseFormula("=ABS()").front().IsUnbalanced());
}

// In this text FOO spans bytes 1 to 3 (end 4) and ",2" spans 13 to 14 (end 15). Positions 4 and 15
// match because they are ends, while 0, 5 and 16 fall outside both.
TEST(FormulaDiagnosticsTest, FindsTheDiagnosticUnderTheCaret) {
    const std::vector<FormulaDiagnostic> found = DiagnoseFormula("=FOO(1)+ABS(1,2)");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(DiagnosticAt(found, 0), nullptr);
    EXPECT_EQ(DiagnosticAt(found, 1), &found[0]);
    EXPECT_EQ(DiagnosticAt(found, 4), &found[0]);  // just after the name
    EXPECT_EQ(DiagnosticAt(found, 5), nullptr);
    EXPECT_EQ(DiagnosticAt(found, 13), &found[1]);
    EXPECT_EQ(DiagnosticAt(found, 15), &found[1]);
    EXPECT_EQ(DiagnosticAt(found, 16), nullptr);
}

}  // namespace
}  // namespace gridmate
