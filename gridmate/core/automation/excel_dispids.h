// Member ids (DISPIDs) of Excel's object model that Gridmate calls, grouped by object, with the
// constants those members take. The values are those of Excel's published type library.
// Members shared by several objects (Name, Count, Item, Parent, Activate) are listed under each
// object that uses them, so that a call reads as object::kMember.
#pragma once

#include <cstdint>

#include "gridmate/core/automation/dispatch_ref.h"

namespace gridmate::excel {

namespace application {
inline constexpr DispId kEvaluate = 0x1;          // m (text) -> value or Range
inline constexpr DispId kSelection = 0x93;        // g
inline constexpr DispId kRange = 0xC5;            // g (cell1[, cell2])
inline constexpr DispId kActiveCell = 0x131;      // g
inline constexpr DispId kActiveSheet = 0x133;     // g
inline constexpr DispId kActiveWorkbook = 0x134;  // g
inline constexpr DispId kInputBox = 0x165;        // m (prompt, title, default, left, top,
                                                  //    help file, help context id, type)
inline constexpr DispId kWorksheets = 0x1EE;      // g (of the active workbook)
inline constexpr DispId kWorkbooks = 0x23C;       // g
inline constexpr DispId kActiveWindow = 0x2F7;    // g
inline constexpr DispId kUnion = 0x30B;           // m (two ranges plus up to 28 optional)
inline constexpr DispId kCommandBars = 0x59F;     // g
inline constexpr int kUnionMaxArguments = 30;
}  // namespace application

namespace workbooks {
inline constexpr DispId kCount = 0x76;  // g
inline constexpr DispId kItem = 0xAA;   // g (index from 1, or name)
}  // namespace workbooks

namespace workbook {
inline constexpr DispId kName = 0x6E;              // g
inline constexpr DispId kFullName = 0x121;         // g
inline constexpr DispId kPath = 0x123;             // g
inline constexpr DispId kProtect = 0x11A;          // m (password, ...)
inline constexpr DispId kUnprotect = 0x11D;        // m ([password])
inline constexpr DispId kProtectContents = 0x124;  // g: locked cells cannot be changed
inline constexpr DispId kActivate = 0x130;         // m
inline constexpr DispId kActiveSheet = 0x133;      // g
inline constexpr DispId kWindows = 0x1AE;          // g
inline constexpr DispId kSheets = 0x1E5;           // g (worksheets and chart sheets)
inline constexpr DispId kWorksheets = 0x1EE;       // g (worksheets only)
}  // namespace workbook

// Sheets, Worksheets, Windows and Areas share these members.
namespace collection {
inline constexpr DispId kCount = 0x76;  // g
inline constexpr DispId kItem = 0xAA;   // g (index from 1; for named items also a name)
}  // namespace collection

namespace worksheet {
inline constexpr DispId kName = 0x6E;              // g / p
inline constexpr DispId kParent = 0x96;            // g (the workbook)
inline constexpr DispId kRange = 0xC5;             // g (cell1[, cell2])
inline constexpr DispId kCells = 0xEE;             // g
inline constexpr DispId kProtect = 0x11A;          // m (password, ...)
inline constexpr DispId kUnprotect = 0x11D;        // m ([password])
inline constexpr DispId kProtectContents = 0x124;  // g: locked cells cannot be changed
inline constexpr DispId kActivate = 0x130;         // m
inline constexpr DispId kActiveSheet = 0x133;      // g
inline constexpr DispId kUsedRange = 0x19C;        // g (worksheets only; a chart sheet has none)
inline constexpr DispId kHyperlinks = 0x571;       // g
}  // namespace worksheet

namespace range {
inline constexpr DispId kValue = 0x6;           // g / p ([range value data type])
inline constexpr DispId kClearContents = 0x71;  // m
inline constexpr DispId kCount = 0x76;          // g
inline constexpr DispId kWidth = 0x7A;          // g, points
inline constexpr DispId kHeight = 0x7B;         // g, points
inline constexpr DispId kTop = 0x7E;            // g, points
inline constexpr DispId kLeft = 0x7F;           // g, points
inline constexpr DispId kText = 0x8A;           // g
inline constexpr DispId kParent = 0x96;         // g (the worksheet)
inline constexpr DispId kItem = 0xAA;           // g (row[, column]) relative to the first cell
inline constexpr DispId kNumberFormat = 0xC1;   // g / p
inline constexpr DispId kMergeCells = 0xD0;     // g
inline constexpr DispId kSelect = 0xEB;         // m
inline constexpr DispId kAddress = 0xEC;        // g (row absolute, column absolute, reference
                                                //    style, external, relative to)
inline constexpr DispId kCells = 0xEE;          // g
inline constexpr DispId kColumn = 0xF0;         // g, 1-based
inline constexpr DispId kColumns = 0xF1;        // g
inline constexpr DispId kEntireColumn = 0xF6;   // g
inline constexpr DispId kEntireRow = 0xF7;      // g
inline constexpr DispId kOffset = 0xFE;         // g (row offset, column offset)
inline constexpr DispId kRow = 0x101;           // g, 1-based
inline constexpr DispId kRows = 0x102;          // g
inline constexpr DispId kFormula = 0x105;       // g / p
inline constexpr DispId kHasFormula = 0x10B;    // g
inline constexpr DispId kLocked = 0x10D;        // g: True, False, or Null when mixed
inline constexpr DispId kActivate = 0x130;      // m
inline constexpr DispId kWorksheet = 0x15C;     // g
inline constexpr DispId kSpecialCells = 0x19A;  // m (type[, value])
inline constexpr DispId kShow = 0x1F0;          // m
inline constexpr DispId kAreas = 0x238;         // g
inline constexpr DispId kComment = 0x38E;       // g (Nothing when the cell has none)
inline constexpr DispId kMergeArea = 0x569;     // g
inline constexpr DispId kValue2 = 0x56C;        // g
inline constexpr DispId kHyperlinks = 0x571;    // g
}  // namespace range

namespace comment {
inline constexpr DispId kText = 0x8A;      // m (text, start, overwrite); returns the text
inline constexpr DispId kVisible = 0x22E;  // g / p
}  // namespace comment

namespace hyperlink {
inline constexpr DispId kRange = 0xC5;        // g
inline constexpr DispId kAddress = 0xEC;      // g
inline constexpr DispId kSubAddress = 0x5BF;  // g
}  // namespace hyperlink

namespace window {
inline constexpr DispId kUsableHeight = 0x185;  // g, points
inline constexpr DispId kUsableWidth = 0x186;   // g, points
inline constexpr DispId kActivePane = 0x282;    // g
inline constexpr DispId kVisibleRange = 0x45E;  // g
inline constexpr DispId kHwnd = 0x79E;          // g, a 32-bit window handle
inline constexpr DispId kFreezePanes = 0x28A;   // g / p
inline constexpr DispId kScrollColumn = 0x28B;  // g / p
inline constexpr DispId kScrollRow = 0x28C;     // g / p
inline constexpr DispId kPanes = 0x28D;         // g
inline constexpr DispId kSplit = 0x28E;         // g / p
inline constexpr DispId kSplitColumn = 0x28F;   // g / p
inline constexpr DispId kSplitRow = 0x290;      // g / p
inline constexpr DispId kZoom = 0x297;          // g / p, percent
}  // namespace window

namespace pane {
inline constexpr DispId kScrollColumn = 0x28B;           // g / p
inline constexpr DispId kScrollRow = 0x28C;              // g / p
inline constexpr DispId kVisibleRange = 0x45E;           // g
inline constexpr DispId kPointsToScreenPixelsX = 0x6F0;  // m (points) -> pixels
inline constexpr DispId kPointsToScreenPixelsY = 0x6F1;  // m (points) -> pixels
}  // namespace pane

// Excel application events ({00024413-0000-0000-C000-000000000046}); arguments in order.
namespace event {
inline constexpr DispId kWindowResize = 0x612;          // (workbook, window)
inline constexpr DispId kWindowActivate = 0x614;        // (workbook, window)
inline constexpr DispId kWindowDeactivate = 0x615;      // (workbook, window)
inline constexpr DispId kSheetSelectionChange = 0x616;  // (sheet, target)
inline constexpr DispId kSheetActivate = 0x619;         // (sheet)
inline constexpr DispId kSheetDeactivate = 0x61A;       // (sheet)
inline constexpr DispId kSheetChange = 0x61C;           // (sheet, target)
inline constexpr DispId kNewWorkbook = 0x61D;           // (workbook)
inline constexpr DispId kWorkbookOpen = 0x61F;          // (workbook)
inline constexpr DispId kWorkbookActivate = 0x620;      // (workbook)
inline constexpr DispId kWorkbookDeactivate = 0x621;    // (workbook)
inline constexpr DispId kWorkbookBeforeClose = 0x622;   // (workbook, cancel by reference)
inline constexpr DispId kWorkbookBeforeSave = 0x623;    // (workbook, save as, cancel by ref.)
inline constexpr DispId kWorkbookNewSheet = 0x625;      // (workbook, sheet)
inline constexpr DispId kWorkbookAfterSave = 0xB5F;     // (workbook, success)
inline constexpr DispId kUnnamedC07 = 0xC07;            // received and ignored
}  // namespace event

// Reference styles of Range.Address (XlReferenceStyle).
namespace reference_style {
inline constexpr std::int32_t kA1 = 1;
inline constexpr std::int32_t kR1C1 = -4150;
}  // namespace reference_style

// Kinds of Range.SpecialCells (XlCellType) and its value filters (XlSpecialCellsValue).
namespace cell_type {
inline constexpr std::int32_t kFormulas = -4123;
inline constexpr std::int32_t kConstants = 2;
inline constexpr std::int32_t kBlanks = 4;
inline constexpr std::int32_t kComments = -4144;
inline constexpr std::int32_t kLastCell = 11;
inline constexpr std::int32_t kVisible = 12;
}  // namespace cell_type

namespace cell_value {
inline constexpr std::int32_t kNumbers = 1;
inline constexpr std::int32_t kTextValues = 2;
inline constexpr std::int32_t kLogical = 4;
inline constexpr std::int32_t kErrors = 16;
inline constexpr std::int32_t kAll = 23;
}  // namespace cell_value

// InputBox types (the Type argument).
namespace input_type {
inline constexpr std::int32_t kRangeReference = 8;
}  // namespace input_type

}  // namespace gridmate::excel
