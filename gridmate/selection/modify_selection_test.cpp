/*
 * Tests the selection buttons and the selection reader against a simulated Excel workbook. Each
 * button case selects an address on Sheet1, applies one button, and then checks one of two
 * outcomes: the new selection, or a null result with the selection unchanged. The second test
 * reads a mixed selection back as absolute A1 rectangles, together with its sheet.
 */
#include "gridmate/selection/modify_selection.h"

#include <gtest/gtest.h>

#include "testing/finder_fixture.h"
#include "xlsim/address.h"

namespace gridmate {
namespace {

class ModifySelectionTest : public FinderFixture {
  public:
    // Formats Sheet1's selection without dollar signs, so cases can be written as plain addresses
    // such as "B2:C3".
    std::u16string SelectionOf() const {
        xlsim::AddressStyle relative;
        relative.rowAbsolute = relative.columnAbsolute = false;
        return xlsim::FormatAreas(sheet1.selection, relative);
    }
};

TEST_F(ModifySelectionTest, ButtonsActOnExcelsSelectionUpToTheSheetsEdgesAndUsedRange) {
    // The used range ends at F9.
    sheet1.SetValue(u"B2", Variant(u"x")).SetValue(u"F9", Variant(u"y"));
    // ApplySelectionButton is given no sheet, and every case reads Sheet1's selection, so Sheet1
    // is made active first.
    book.SetActiveSheet(sheet1);
    struct Case {
        std::u16string_view selection;
        SelectionButton button;
        std::u16string_view after;  // empty: nothing changes and nothing is selected
    };
    using enum SelectionButton;
    // Worked cases: MoveDown shifts B2:C3 one row to B3:C4. ExtendToLastColumn widens B2:C3 to
    // column F, because the used range ends at F9. G2 already lies right of column F, so nothing
    // changes.
    const Case cases[] = {
        {u"B2:C3", MoveDown, u"B3:C4"},
        {u"B2:C3,E5", MoveRight, u"C2:D3,F5"},
        {u"A1:B2", MoveUp, u""},  // the top edge of the sheet
        {u"XFD5", MoveRight, u""},
        {u"B2:C3", GrowTop, u"B1:C3"},
        {u"B2:C3", ShrinkRight, u"B2:B3"},
        {u"B2", ShrinkBottom, u""},  // never below one cell
        {u"A1048576", GrowBottom, u""},
        {u"B2:C3", ExtendToLastColumn, u"B2:F3"},
        {u"B2:C3", ExtendToLastRow, u"B2:C9"},
        {u"G2", ExtendToLastColumn, u""},  // already past the last used column
    };
    for (const Case& c : cases) {
        sheet1.Select(c.selection);
        const DispatchRef selected = ApplySelectionButton(c.button);
        // The address is narrowed one code unit at a time for gtest's failure messages; this is
        // exact for the ASCII addresses used here.
        const std::string what(c.selection.begin(), c.selection.end());
        // An empty expectation means the button must return a null reference and the selection
        // must still read as it was given.
        if (c.after.empty()) {
            EXPECT_FALSE(selected) << what;
            EXPECT_EQ(SelectionOf(), c.selection) << what;
        } else {
            EXPECT_TRUE(selected) << what;
            EXPECT_EQ(SelectionOf(), c.after) << what;
        }
    }
}

TEST_F(ModifySelectionTest, ReadsTheSelectionAsRectangles) {
    book.SetActiveSheet(sheet1);
    // Three areas: a block, one cell and the whole of column C. Column C spans every row, so it
    // reads back in column form as $C:$C.
    sheet1.Select(u"A1:B2,D4,C:C");
    SheetSelection selection;
    ASSERT_TRUE(ReadSelection(selection));
    EXPECT_EQ(FormatA1Boxes(selection.boxes), u"$A$1:$B$2,$D$4,$C:$C");
    EXPECT_TRUE(selection.sheet);
}

}  // namespace
}  // namespace gridmate
