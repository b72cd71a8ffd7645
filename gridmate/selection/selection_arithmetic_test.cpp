/*
 * Checks the selection arithmetic through A1 text: each case is parsed with ParseA1Boxes, run
 * through the function under test and written back with FormatA1Boxes, so inputs and expected
 * results read as Excel addresses. The address table covers round trips and rejected input. The
 * combine table also checks every subtraction by counting cells against the pairwise
 * intersections. The button table drives the Modify Selection moves, resizes and extensions
 * through Press, with F9 taken as the sheet's last used cell.
 */
#include "gridmate/selection/selection_arithmetic.h"

#include <gtest/gtest.h>

#include <string>

namespace gridmate {
namespace {

// Copies each UTF-16 code unit into one char, which reads right for the ASCII addresses used here;
// it serves only gtest messages and string comparisons.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// For addresses a case states as valid: a failed parse records a non-fatal failure naming the text
// and yields an empty selection, so the case still runs to its own check.
CellBoxes Boxes(std::u16string_view address) {
    const std::optional<CellBoxes> boxes = ParseA1Boxes(address);
    EXPECT_TRUE(boxes.has_value()) << Narrow(address);
    return boxes.value_or(CellBoxes{});
}

// Areas that overlap are counted twice, which lets the subtraction check catch a result holding a
// cell more than once.
std::int64_t CellsOf(const CellBoxes& boxes) {
    std::int64_t cells = 0;
    for (const CellBox& box : boxes) {
        cells += box.Cells();
    }
    return cells;
}

struct AddressCase {
    std::u16string_view text;
    std::u16string_view written;  // empty: not an address
};

TEST(SelectionArithmeticTest, AddressesAreReadAndWrittenAsExcelDoes) {
    // Write-back shows the normalising: lower case and swapped corners come out ordered and
    // absolute, a sheet prefix is dropped (even a quoted one holding a doubled quote, a comma and
    // a '!'), and a box spanning every row is written as whole columns. Each case with an empty
    // result must be rejected: row 0, a column past XFD, a row past 1048576, a trailing comma or
    // colon, a dangling dollar.
    const AddressCase cases[] = {
        {u"$B$2", u"$B$2"},
        {u"b2:c4", u"$B$2:$C$4"},
        {u"C4:B2", u"$B$2:$C$4"},
        {u"$A:$C", u"$A:$C"},
        {u"2:4", u"$2:$4"},
        {u"Sheet1!$A$1,$XFD$1048576", u"$A$1,$XFD$1048576"},
        {u"'It''s, here!'!A1:A2", u"$A$1:$A$2"},
        {u"$A$1:$XFD$1048576", u"$A:$XFD"},
        {u"", u""},
        {u"A", u""},
        {u"A0", u""},
        {u"XFE1", u""},
        {u"A1048577", u""},
        {u"A1,", u""},
        {u"A1:", u""},
        {u"A$", u""},
    };
    for (const AddressCase& c : cases) {
        const std::optional<CellBoxes> boxes = ParseA1Boxes(c.text);
        // ASSERT_TRUE ends the test on a failed parse, so *boxes is never read from an empty
        // optional.
        if (c.written.empty()) {
            EXPECT_FALSE(boxes.has_value()) << Narrow(c.text);
        } else {
            ASSERT_TRUE(boxes.has_value()) << Narrow(c.text);
            EXPECT_EQ(Narrow(FormatA1Boxes(*boxes)), Narrow(c.written));
        }
    }
}

struct CombineCase {
    SelectionCombine how;
    std::u16string_view present;
    std::u16string_view made;
    std::u16string_view result;  // empty: no cell left
};

TEST(SelectionArithmeticTest, ANewSelectionIsAddedSubtractedOrIntersected) {
    using enum SelectionCombine;
    // The subtract results fix the order SubtractBox yields: band above, band below, then left and
    // right of the cut; B2 out of A1:C3 gives A1:C1, A3:C3, A2, C2. Taking A1 out leaves no upper
    // band and no left part, so the lower band A2:C3 comes first, then B1:C1.
    const CombineCase cases[] = {
        {Replace, u"A1:C3", u"E5", u"$E$5"},
        {Add, u"A1:C3", u"E5", u"$A$1:$C$3,$E$5"},
        {Add, u"A1:C3", u"B2", u"$A$1:$C$3"},  // already inside
        {Add, u"B2", u"A1:C3", u"$A$1:$C$3"},
        // A cell out of the middle of a range: the bands above and below, then both sides.
        {Subtract, u"A1:C3", u"B2", u"$A$1:$C$1,$A$3:$C$3,$A$2,$C$2"},
        {Subtract, u"A1:C3", u"A1", u"$A$2:$C$3,$B$1:$C$1"},
        {Subtract, u"A1:C3", u"C1:C3", u"$A$1:$B$3"},
        {Subtract, u"A1:C3", u"A1:C3", u""},
        {Subtract, u"A1:C3", u"E5", u"$A$1:$C$3"},
        // From a selection of several areas, out of each area it meets.
        {Subtract, u"A1:A3,C1:C3", u"2:2", u"$A$1,$A$3,$C$1,$C$3"},
        {Subtract, u"A1:B2,D4", u"B2", u"$A$1:$B$1,$A$2,$D$4"},
        {Subtract, u"A:A", u"A5", u"$A$1:$A$4,$A$6:$A$1048576"},
        {Intersect, u"A1:C3", u"B2:D4", u"$B$2:$C$3"},
        {Intersect, u"A1:C3", u"E5", u""},
        {Intersect, u"A1:A3,C1:C3", u"2:2", u"$A$2,$C$2"},
    };
    for (const CombineCase& c : cases) {
        const CellBoxes present = Boxes(c.present);
        const CellBoxes made = Boxes(c.made);
        const CellBoxes result = CombineSelections(c.how, present, made);
        EXPECT_EQ(Narrow(FormatA1Boxes(result)), Narrow(c.result))
            << Narrow(c.present) << " with " << Narrow(c.made);
        // Present cells minus the cells of every present/made intersection must equal the result's
        // cells; with no overlap inside either selection, as in these cases, a cell kept twice or
        // a cut cell kept breaks the equality.
        if (c.how == Subtract) {
            // No cell twice, none of the cut, every other one kept.
            std::int64_t cut = 0;
            for (const CellBox& a : present) {
                for (const CellBox& b : made) {
                    if (auto both = Intersection(a, b)) {
                        cut += both->Cells();
                    }
                }
            }
            EXPECT_EQ(CellsOf(result), CellsOf(present) - cut) << Narrow(c.present);
            // Each present area cut by each made box leaves at most four pieces, which bounds the
            // result size.
            EXPECT_LE(result.size(), present.size() * 4 * made.size());
        }
    }
}

struct ButtonCase {
    std::u16string_view selection;
    std::u16string_view button;
    std::u16string_view result;
};

// Last column 6 and last row 9 stand for the last used cell F9 named in the button test; an
// unknown button name fails the test and leaves the selection unchanged.
CellBoxes Press(const CellBoxes& boxes, std::u16string_view button) {
    if (button == u"up")
        return MoveSelection(boxes, -1, 0);
    if (button == u"down")
        return MoveSelection(boxes, 1, 0);
    if (button == u"left")
        return MoveSelection(boxes, 0, -1);
    if (button == u"right")
        return MoveSelection(boxes, 0, 1);
    if (button == u"top+")
        return ResizeSelection(boxes, SelectionEdge::Top, true);
    if (button == u"top-")
        return ResizeSelection(boxes, SelectionEdge::Top, false);
    if (button == u"bottom+")
        return ResizeSelection(boxes, SelectionEdge::Bottom, true);
    if (button == u"bottom-")
        return ResizeSelection(boxes, SelectionEdge::Bottom, false);
    if (button == u"left+")
        return ResizeSelection(boxes, SelectionEdge::Left, true);
    if (button == u"left-")
        return ResizeSelection(boxes, SelectionEdge::Left, false);
    if (button == u"right+")
        return ResizeSelection(boxes, SelectionEdge::Right, true);
    if (button == u"right-")
        return ResizeSelection(boxes, SelectionEdge::Right, false);
    if (button == u"lastcolumn")
        return ExtendToColumn(boxes, 6);
    if (button == u"lastrow")
        return ExtendToRow(boxes, 9);
    ADD_FAILURE() << Narrow(button);
    return boxes;
}

TEST(SelectionArithmeticTest, MoveResizeAndExtendButtons) {
    // The sheet's last used cell is F9 for the two extensions.
    const ButtonCase cases[] = {
        {u"B2:C3", u"up", u"$B$1:$C$2"},
        {u"B2:C3", u"down", u"$B$3:$C$4"},
        {u"B2:C3", u"left", u"$A$2:$B$3"},
        {u"B2:C3", u"right", u"$C$2:$D$3"},
        {u"B2:C3,E5", u"down", u"$B$3:$C$4,$E$6"},  // the whole selection moves
        // At the sheet's edges a move is refused as a whole.
        {u"A1:B2", u"up", u"$A$1:$B$2"},
        {u"B2,A5", u"left", u"$B$2,$A$5"},
        {u"XFD1048576", u"right", u"$XFD$1048576"},
        {u"XFD1048576", u"down", u"$XFD$1048576"},
        {u"B2:C3", u"top+", u"$B$1:$C$3"},
        {u"B2:C3", u"top-", u"$B$3:$C$3"},
        {u"B2:C3", u"bottom+", u"$B$2:$C$4"},
        {u"B2:C3", u"bottom-", u"$B$2:$C$2"},
        {u"B2:C3", u"left+", u"$A$2:$C$3"},
        {u"B2:C3", u"left-", u"$C$2:$C$3"},
        {u"B2:C3", u"right+", u"$B$2:$D$3"},
        {u"B2:C3", u"right-", u"$B$2:$B$3"},
        // Never below one cell, never past the sheet.
        {u"B2", u"top-", u"$B$2"},
        {u"B2", u"right-", u"$B$2"},
        {u"A1:B2", u"top+", u"$A$1:$B$2"},
        {u"A1:B2", u"left+", u"$A$1:$B$2"},
        {u"XFD1048576", u"bottom+", u"$XFD$1048576"},
        {u"XFD1048576", u"right+", u"$XFD$1048576"},
        {u"B2:C3,E5:E6", u"bottom-", u"$B$2:$C$2,$E$5"},
        {u"B2:C3", u"lastcolumn", u"$B$2:$F$3"},
        {u"B2:C3", u"lastrow", u"$B$2:$C$9"},
        {u"H2:J3", u"lastcolumn", u"$H$2:$J$3"},  // already past it
        {u"B12", u"lastrow", u"$B$12"},
        {u"B2,D4", u"lastcolumn", u"$B$2:$F$2,$D$4:$F$4"},
    };
    for (const ButtonCase& c : cases) {
        // Each case parses the selection, presses one button and compares the written result,
        // naming selection and button on failure.
        EXPECT_EQ(Narrow(FormatA1Boxes(Press(Boxes(c.selection), c.button))), Narrow(c.result))
            << Narrow(c.selection) << " " << Narrow(c.button);
    }
}

}  // namespace
}  // namespace gridmate
