// CBlockReader: reads the cells of one area in blocks instead of one call per fact and cell.
//
// Every call into Excel crosses COM and, for a cell, makes a Range object; walking a large sheet
// cell by cell costs millions of them. The reader instead asks a whole block of the area for its
// Value2, Value, Formula, NumberFormat and MergeCells, one call each and only when a cell first
// needs that fact, and answers the cells of the block from the arrays Excel returns.
//
// - Blocks are bounded (16,384 cells, WorksheetAccess::BlockCellLimit) and follow the walk: by rows
// a band of whole rows, by
//   columns a band of whole columns, from the cell asked for onwards in the walk's direction
//   (backwards a band that ends at it). A row or column longer than the bound is read in pieces.
// - A NumberFormat that differs inside the block comes back Null: the block is then asked again
//   column by column, only where a cell needs it. When a column still differs, the formats of
//   every cell come at once in the XML text of the block's Value with the data type
//   xlRangeValueXMLSpreadsheet (block_formats.h); a cell whose format that text does not make
//   certain, or every cell when the call fails, is asked itself.
// - A value text needs the format only for a text, a number or an error: a logical value or a
//   date shows its displayed text whatever the format.
// - A displayed text is taken from the arrays only where it is certain: a text constant under the
//   General or text format shows itself, an empty cell shows nothing. Every other cell (numbers,
//   dates, logical values, errors, formulas, other formats) is asked for its Text, as is a value
//   text that Excel's displayed text decides.
// - Whatever fails or comes back in an unexpected shape is asked of the cell itself, fact by fact,
//   exactly as without blocks; the answers never differ from those of CSingleCellView.
// - A block read before any sheet changed (WorksheetAccess::SheetChanges) is read again; after a
//   change the blocks start small and grow back to the bound, so that a walk that writes as it
//   goes (Replace All) does not read far ahead for nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/worksheet/cell_view.h"

namespace gridmate {

class CBlockReader {
  public:
    static constexpr std::int32_t kFirstBlockAfterChange = 64;

    CBlockReader();
    ~CBlockReader();
    CBlockReader(const CBlockReader&) = delete;
    CBlockReader& operator=(const CBlockReader&) = delete;

    // Starts on an area (a range of one area) of rows × columns cells, walked by rows or by
    // columns. Blocks hold at most WorksheetAccess::BlockCellLimit cells.
    void SetArea(DispatchRef area, std::int32_t rows, std::int32_t columns, bool byColumns);
    const DispatchRef& Area() const { return area_; }
    // The cell at (row, column) of the area, counted from 1. forward is the walk's direction; the
    // block read for the cell runs on from it that way. The view stays valid until the next At.
    ICellView& At(std::int32_t row, std::int32_t column, bool forward);
    // Forgets the block read.
    void Invalidate();

    // The cells of the block held now (0 when none); at most the bound.
    std::int64_t BlockCells() const;

  private:
    class View;
    struct Block;
    enum class Fact { Value2, Value, Formula, Format, Merge };

    void Load(std::int32_t row, std::int32_t column, bool forward);
    bool AreaOrigin();
    std::u16string AbsoluteAddress(std::int32_t top, std::int32_t left, std::int32_t bottom,
                                   std::int32_t right) const;
    // The block's answer for one fact at a cell; null when the block could not give it.
    const Variant* BlockFact(Fact fact, std::int32_t row, std::int32_t column);
    // The cell's NumberFormat: of the block, else of its column or from the block's XML text;
    // null when the cell is to be asked itself.
    const Variant* CellFormat(std::int32_t row, std::int32_t column);
    // The cell's format from the block's XML text (read first when read is true); null when the
    // text does not make it certain.
    const Variant* XmlFormat(std::int32_t row, std::int32_t column, bool read);
    const DispatchRef& CellObject(std::int32_t row, std::int32_t column);

    std::int32_t maxBlockCells_;
    std::int32_t blockCells_;  // the bound of the next block (grows back after a change)
    DispatchRef area_;
    std::int32_t rows_ = 0;
    std::int32_t columns_ = 0;
    bool byColumns_ = false;
    // The area's first cell on its sheet, and the sheet: read once when a block is smaller than
    // the area.
    std::optional<bool> originKnown_;
    std::int32_t areaRow_ = 0;
    std::int32_t areaColumn_ = 0;
    DispatchRef sheet_;
    std::unique_ptr<Block> block_;
    std::unique_ptr<View> view_;
};

// The displayed texts of cells of one sheet, each given by its A1 address ("$B$3"), as
// WorksheetAccess::DisplayedText of FindRange(address, sheetName) reads them one by one (empty
// when a text cannot be read). Single cells are read through CBlockReader over the rectangles
// they lie in (each within the block bound); any other address (an area, several parts), and
// every cell when the sheet cannot be found by its name, is read by itself.
std::vector<std::u16string> ReadDisplayedTexts(std::u16string_view sheetName,
                                               const std::vector<std::u16string>& addresses);

}  // namespace gridmate
