// Arithmetic on selections as rectangles of cells: combining a new selection with the present one
// (add, subtract, intersect), and the moves, resizes and extensions of the Modify Selection
// window. Pure functions on numbers; the addresses Excel gives and takes are read and written
// here too, so the whole of it is tested without Excel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridmate {

inline constexpr std::int32_t kSheetRows = 1048576;
inline constexpr std::int32_t kSheetColumns = 16384;

// One rectangular area, rows and columns counted from 1, both ends included.
struct CellBox {
    std::int32_t top = 1;
    std::int32_t left = 1;
    std::int32_t bottom = 1;
    std::int32_t right = 1;

    bool operator==(const CellBox&) const = default;
    std::int64_t Cells() const {
        return static_cast<std::int64_t>(bottom - top + 1) * (right - left + 1);
    }
    bool Contains(const CellBox& other) const {
        return top <= other.top && left <= other.left && bottom >= other.bottom &&
               right >= other.right;
    }
};
using CellBoxes = std::vector<CellBox>;

// The part two boxes share; none when they do not meet.
std::optional<CellBox> Intersection(const CellBox& a, const CellBox& b);

// What is left of a box once another is taken out of it: at most four boxes (the band above, the
// band below, then the parts left and right of the cut between them).
CellBoxes SubtractBox(const CellBox& from, const CellBox& cut);

// How a new selection meets the present one.
enum class SelectionCombine : std::uint8_t {
    Replace,    // the new selection alone
    Add,        // both
    Subtract,   // the present one without the cells of the new one
    Intersect,  // the cells in both
};
// Combines per the rule; boxes that another box of the result contains are left out. The result
// is empty when no cell is left.
CellBoxes CombineSelections(SelectionCombine how, const CellBoxes& present, const CellBoxes& made);

// The buttons of the Modify Selection window.
enum class SelectionEdge : std::uint8_t { Top, Bottom, Left, Right };

// Shifts every area by the rows and columns given. A shift that would put any cell off the sheet
// leaves the selection as it is.
CellBoxes MoveSelection(const CellBoxes& boxes, std::int32_t rows, std::int32_t columns);
// Moves the edge of every area one row or column outwards (grow) or inwards (shrink). An area is
// never made smaller than one cell along that side, nor larger than the sheet.
CellBoxes ResizeSelection(const CellBoxes& boxes, SelectionEdge edge, bool grow);
// Moves the right edge of every area to the last used column (or the bottom edge to the last used
// row); an area already reaching past it is left.
CellBoxes ExtendToColumn(const CellBoxes& boxes, std::int32_t lastColumn);
CellBoxes ExtendToRow(const CellBoxes& boxes, std::int32_t lastRow);

// Reads an A1 address as Excel writes it ("$A$1:$B$2,C3", "$A:$C", "$2:$2", with or without
// dollars, an optional sheet name in front "Sheet1!" or "'My sheet'!"). None for anything else.
std::optional<CellBoxes> ParseA1Boxes(std::u16string_view address);
// Writes one area as an absolute A1 address: "$B$2", "$B$2:$C$4", whole columns "$A:$C", whole
// rows "$2:$4".
std::u16string FormatA1Box(const CellBox& box);
// Areas joined by commas, each at most once.
std::u16string FormatA1Boxes(const CellBoxes& boxes);

}  // namespace gridmate
