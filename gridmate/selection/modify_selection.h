// Excel's selection as rectangles of cells, and what the Modify Selection window and the
// Selection Helper do with it: select a set of rectangles on a sheet, apply one of the move,
// resize and extend buttons, and the way the next selection of the Selection Helper meets the
// present one.
#pragma once

#include "gridmate/core/automation/dispatch_ref.h"
#include "gridmate/selection/selection_arithmetic.h"

namespace gridmate {

struct SheetSelection {
    DispatchRef sheet;
    CellBoxes boxes;
};

// Excel's current selection; false without one (no workbook, a chart, a failing call).
bool ReadSelection(SheetSelection& selection);
// The rectangles as one range of the sheet (a union for several); empty when a call fails.
DispatchRef RangeOfBoxes(const DispatchRef& sheet, const CellBoxes& boxes);
// The used range's last row and column of the sheet; false when it cannot be read.
bool LastUsedCell(const DispatchRef& sheet, std::int32_t& row, std::int32_t& column);

enum class SelectionButton : std::uint8_t {
    MoveUp,
    MoveDown,
    MoveLeft,
    MoveRight,
    GrowTop,
    ShrinkTop,
    GrowBottom,
    ShrinkBottom,
    GrowLeft,
    ShrinkLeft,
    GrowRight,
    ShrinkRight,
    ExtendToLastColumn,
    ExtendToLastRow,
};

// The rectangles a button makes of a selection; lastRow and lastColumn are those of the used range.
CellBoxes PressButton(const CellBoxes& boxes, SelectionButton button, std::int32_t lastRow,
                      std::int32_t lastColumn);
// Applies a button to Excel's selection and selects the result. The range selected; empty when
// nothing changed (a move off the sheet, a cell that cannot shrink) or a call failed.
DispatchRef ApplySelectionButton(SelectionButton button);

// How the next selection made by the Selection Helper meets Excel's selection; the Modify
// Selection window sets it. Replace until the user chooses otherwise.
SelectionCombine& NextSelectionCombine();

}  // namespace gridmate
