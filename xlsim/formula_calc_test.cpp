/*
 * Checks the formula calculator against a fixture sheet in three ways: a table of formulas with
 * the values they must give, a list of formulas it must leave uncalculated, and a recalculation
 * whose chain runs upward. The fixture puts two numbers, a text and a logical value in column A,
 * the text "4" in B1 and #N/A in C1. Each case therefore shows whether a kind of cell is skipped,
 * converted or passed on as an error.
 */
#include "xlsim/formula_calc.h"

#include <gtest/gtest.h>

#include "xlsim/excel_sim.h"

namespace xlsim {
namespace {

using gridmate::Variant;

// excel_ is declared before sheet_, so it is built first; the constructor's initializer reaches
// through excel_ to make the sheet that sheet_ refers to.
class FormulaCalcTest : public ::testing::Test {
  protected:
    FormulaCalcTest() : sheet_(excel_.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1")) {
        // Worked numbers for the cases: A1*$A$2+B1 is 2*3+4 = 10, where a text "4" read directly
        // is converted, but COUNT(A1:B1) gives 1 because the same text inside a range is no
        // number.
        sheet_.SetValue(u"A1", Variant(2.0))
            .SetValue(u"A2", Variant(3.0))
            .SetValue(u"A3", Variant(u"text"))
            .SetValue(u"A4", Variant(true))
            .SetValue(u"B1", Variant(u"4"))
            .SetValue(u"C1", ErrorValue(CellError::NA));
    }
    ExcelSim excel_;
    Sheet& sheet_;
};

TEST_F(FormulaCalcTest, CalculatesWhatItKnows) {
    const struct {
        const char16_t* formula;
        Variant value;
    } cases[] = {
        {u"=1+2*3", Variant(7.0)},
        {u"=(1+2)*3", Variant(9.0)},
        {u"=-A1^2", Variant(4.0)},   // the sign binds first, as in Excel
        {u"=2^3^2", Variant(64.0)},  // left to right, as in Excel
        {u"=A1*$A$2+B1", Variant(10.0)},
        {u"=50%", Variant(0.5)},
        {u"=A1&\"x\"&\"\"\"\"", Variant(u"2x\"")},
        {u"=A1<A2", Variant(true)},
        {u"=A3=\"text\"", Variant(true)},
        {u"=SUM(A1:A4)", Variant(5.0)},  // texts and logical values in a range are skipped
        {u"=SUM(A1,A4,1)", Variant(4.0)},
        {u"=AVERAGE(A1:A2)", Variant(2.5)},
        {u"=MIN(A1:A2)+MAX(A1:A2)*10", Variant(32.0)},
        {u"=COUNT(A1:B1)", Variant(1.0)},  // the text "4" in a range is no number
        {u"=LEN(A3)", Variant(4.0)},
        {u"=ROUND(2.345,2)", Variant(2.35)},
        {u"=abs(-3)", Variant(3.0)},
        {u"=A1/0", ErrorValue(CellError::Div0)},
        {u"=A3+1", ErrorValue(CellError::Value)},
        {u"=C1+1", ErrorValue(CellError::NA)},
        {u"=SUM(A1:C1)", ErrorValue(CellError::NA)},
        {u"=Z99+1", Variant(1.0)},  // an empty cell is 0
    };
    // ASSERT stops the test at the first formula left uncalculated, so the dereference on the next
    // line never sees an empty optional.
    for (const auto& c : cases) {
        const auto value = CalculateFormula(sheet_, c.formula);
        ASSERT_TRUE(value.has_value()) << gridmate::U16ToAscii(c.formula);
        EXPECT_EQ(*value, c.value) << gridmate::U16ToAscii(c.formula);
    }
}

// In turn: an unknown function, another sheet, an unclosed parenthesis, a trailing operator, a
// name, no leading "=", an unclosed text, and a bare range.
TEST_F(FormulaCalcTest, LeavesAloneWhatItDoesNotKnow) {
    for (const char16_t* formula : {u"=VLOOKUP(1,A1:B2,2)", u"=Sheet2!A1", u"=(1+2", u"=1+",
                                    u"=MyName*2", u"1+2", u"=\"open", u"=A1:A2"}) {
        const auto value = CalculateFormula(sheet_, formula);
        // A bare range is #VALUE! in a cell; the rest is not calculated at all.
        if (std::u16string_view(formula) == u"=A1:A2") {
            EXPECT_EQ(value, std::optional<Variant>(ErrorValue(CellError::Value)));
        } else {
            EXPECT_FALSE(value.has_value()) << gridmate::U16ToAscii(formula);
        }
    }
}

TEST_F(FormulaCalcTest, RecalculatingASheetFollowsItsChainsAndKeepsWhatItCannotCalculate) {
    // D1 sits above D2 and reads it. The first pass gives D1 = 0*2 from D2's stored 0, and only
    // the second pass sees D2 = 5, giving D1 = 10.
    sheet_.SetFormula(u"D1", u"=D2*2", Variant(0.0));  // reads a formula below it
    sheet_.SetFormula(u"D2", u"=A1+A2", Variant(0.0));
    sheet_.SetFormula(u"D3", u"=VLOOKUP(1,A1:B2,2)", Variant(42.0));
    RecalculateSheet(sheet_);
    EXPECT_EQ(sheet_.ValueAt(u"D2"), Variant(5.0));
    EXPECT_EQ(sheet_.ValueAt(u"D1"), Variant(10.0));
    EXPECT_EQ(sheet_.ValueAt(u"D3"), Variant(42.0));
}

}  // namespace
}  // namespace xlsim
