/*
 * Moves Excel's selection between the sheet and plain rectangles. ReadSelection turns the
 * selection into its sheet and boxes, PressButton maps a button to a move, resize or extend of the
 * boxes, and RangeOfBoxes turns boxes back into one range. ApplySelectionButton chains these three
 * and then selects the result. NextSelectionCombine holds the one combine mode that the Modify
 * Selection window writes and the Selection Helper reads.
 */
#include "gridmate/selection/modify_selection.h"

#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

}  // namespace

bool ReadSelection(SheetSelection& selection) {
    // Cleared first, so a false return never leaves an earlier sheet or boxes behind.
    selection = {};
    DispatchRef range;
    if (!SelectionEngine().CurrentSelection(range)) {
        return false;
    }
    // Area by area: Excel's own address text of a long selection stops after 255 characters.
    std::optional<CellBoxes> boxes = ParseA1Boxes(WorksheetAccess::Instance().AddressText(range));
    DispatchRef sheet = range.Get(xl::range::kWorksheet).Object();
    // A failed parse, an empty list of boxes or a missing sheet all count as no selection.
    if (!boxes || boxes->empty() || !sheet) {
        return false;
    }
    selection.sheet = std::move(sheet);
    selection.boxes = std::move(*boxes);
    return true;
}

DispatchRef RangeOfBoxes(const DispatchRef& sheet, const CellBoxes& boxes) {
    std::vector<DispatchRef> ranges;
    // One Range call per box, by its A1 text. If any box fails, the whole result is empty, so a
    // partial set of boxes is never selected.
    for (const CellBox& box : boxes) {
        DispatchRef range = sheet.Get(xl::worksheet::kRange, {Variant(FormatA1Box(box))}).Object();
        if (!range) {
            return {};
        }
        ranges.push_back(std::move(range));
    }
    DispatchRef united;
    if (!SelectionEngine().UniteRanges(ranges, united)) {
        return {};
    }
    return united;
}

bool LastUsedCell(const DispatchRef& sheet, std::int32_t& row, std::int32_t& column) {
    const DispatchRef used = sheet.Get(xl::worksheet::kUsedRange).Object();
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    if (!used || !used.GetInt(xl::range::kRow, top) || !used.GetInt(xl::range::kColumn, left) ||
        !used.Get(xl::range::kRows).Object().GetInt(xl::range::kCount, rows) ||
        !used.Get(xl::range::kColumns).Object().GetInt(xl::range::kCount, columns)) {
        return false;
    }
    // Example: a used range of C5:F20 gives top 5, left 3, 16 rows and 4 columns, so the last cell
    // is row 20, column 6. On failure, row and column are left untouched.
    row = top + rows - 1;
    column = left + columns - 1;
    return true;
}

CellBoxes PressButton(const CellBoxes& boxes, SelectionButton button, std::int32_t lastRow,
                      std::int32_t lastColumn) {
    using enum SelectionButton;
    // Moves shift by one row or column; lastRow and lastColumn are read only by the two extend
    // buttons.
    switch (button) {
        case MoveUp:
            return MoveSelection(boxes, -1, 0);
        case MoveDown:
            return MoveSelection(boxes, 1, 0);
        case MoveLeft:
            return MoveSelection(boxes, 0, -1);
        case MoveRight:
            return MoveSelection(boxes, 0, 1);
        case GrowTop:
            return ResizeSelection(boxes, SelectionEdge::Top, true);
        case ShrinkTop:
            return ResizeSelection(boxes, SelectionEdge::Top, false);
        case GrowBottom:
            return ResizeSelection(boxes, SelectionEdge::Bottom, true);
        case ShrinkBottom:
            return ResizeSelection(boxes, SelectionEdge::Bottom, false);
        case GrowLeft:
            return ResizeSelection(boxes, SelectionEdge::Left, true);
        case ShrinkLeft:
            return ResizeSelection(boxes, SelectionEdge::Left, false);
        case GrowRight:
            return ResizeSelection(boxes, SelectionEdge::Right, true);
        case ShrinkRight:
            return ResizeSelection(boxes, SelectionEdge::Right, false);
        case ExtendToLastColumn:
            return ExtendToColumn(boxes, lastColumn);
        case ExtendToLastRow:
            return ExtendToRow(boxes, lastRow);
    }
    // Reached only for a value outside the enum, which leaves the boxes unchanged.
    return boxes;
}

DispatchRef ApplySelectionButton(SelectionButton button) {
    SheetSelection selection;
    if (!ReadSelection(selection)) {
        return {};
    }
    std::int32_t lastRow = 0;
    std::int32_t lastColumn = 0;
    // The used range is read only for the extend buttons, so failing to read it blocks only those
    // two.
    if ((button == SelectionButton::ExtendToLastColumn ||
         button == SelectionButton::ExtendToLastRow) &&
        !LastUsedCell(selection.sheet, lastRow, lastColumn)) {
        return {};
    }
    const CellBoxes result = PressButton(selection.boxes, button, lastRow, lastColumn);
    // An unchanged result returns empty without any Select call.
    if (result == selection.boxes) {
        return {};
    }
    DispatchRef range = RangeOfBoxes(selection.sheet, result);
    if (!range || !range.Call(xl::range::kSelect).ok()) {
        return {};
    }
    return range;
}

SelectionCombine& NextSelectionCombine() {
    // A function-local static, so there is one value for the whole process, set on the first call.
    // Returning a reference lets the writer and the reader share that same value.
    static SelectionCombine combine = SelectionCombine::Replace;
    return combine;
}

}  // namespace gridmate
