// Range (internal to xlsim): one or more areas of cells on a worksheet. Its members are answered
// in sim_range.cpp (its shape, the user's view of it, its comment and links) and
// sim_range_contents.cpp (what its cells hold).
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

// What Count and Item count in: the cells of a range, or the rows or columns of its first area
// (Range.Rows and Range.Columns).
enum class RangeMode { Cells, Rows, Columns };

DispatchRef MakeRangeIn(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                        std::vector<CellRect> areas, RangeMode mode = RangeMode::Cells);

class RangeObj : public SimObject<RangeObj> {
  public:
    RangeObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet,
             std::vector<CellRect> areas, RangeMode mode)
        : SimObject(std::move(state), ObjectKind::Range),
          sheet_(std::move(sheet)),
          areas_(std::move(areas)),
          mode_(mode) {}

    const std::shared_ptr<Sheet>& sheet() const { return sheet_; }
    const std::vector<CellRect>& areas() const { return areas_; }

    static std::span<const MemberEntry<RangeObj>> Members();

  private:
    const CellRect& First() const { return areas_.front(); }
    std::int64_t CellCount() const {
        std::int64_t n = 0;
        for (const CellRect& a : areas_) {
            n += a.CellCount();
        }
        return n;
    }
    DispatchRef Derived(std::vector<CellRect> areas, RangeMode mode = RangeMode::Cells) const {
        return MakeRangeIn(state_, sheet_, std::move(areas), mode);
    }

    // What the cells hold (sim_range_contents.cpp).
    // The optional data type: xlRangeValueDefault (10) or xlRangeValueXMLSpreadsheet (11).
    InvokeResult Value(Args args);
    InvokeResult Value2(Args) { return ReadValues(true); }
    InvokeResult ReadValues(bool raw) const;
    InvokeResult ValueXml() const;  // sim_range_xml.cpp
    InvokeResult Text(Args);
    InvokeResult Formula(Args);
    InvokeResult HasFormula(Args);
    InvokeResult Locked(Args);
    InvokeResult NumberFormat(Args);
    InvokeResult PutValue(Args args);
    InvokeResult PutNumberFormat(Args args);
    InvokeResult ClearContents(Args);
    InvokeResult SpecialCells(Args args);

    // Shape: the areas, their parts and the ranges derived from them (sim_range.cpp, as are the
    // members below).
    InvokeResult Address(Args args);
    InvokeResult Row(Args) { return Ok(Variant(First().top)); }
    InvokeResult Column(Args) { return Ok(Variant(First().left)); }
    InvokeResult Count(Args);
    InvokeResult Item(Args args);
    InvokeResult Rows(Args) { return Ok(Derived(areas_, RangeMode::Rows)); }
    InvokeResult Columns(Args) { return Ok(Derived(areas_, RangeMode::Columns)); }
    InvokeResult Cells(Args) { return Ok(Derived(areas_)); }
    InvokeResult Areas(Args);
    InvokeResult Offset(Args args);
    InvokeResult EntireRow(Args) { return Entire(true); }
    InvokeResult EntireColumn(Args) { return Entire(false); }
    InvokeResult Entire(bool rows) const;
    InvokeResult MergeArea(Args);
    InvokeResult MergeCells(Args);
    InvokeResult Worksheet(Args) { return Ok(MakeSheet(state_, sheet_)); }

    // What is attached to the cells.
    InvokeResult Comment(Args);
    InvokeResult Hyperlinks(Args);

    // Position in points.
    InvokeResult Left(Args) { return Ok(Variant(sheet_->ColumnLeft(First().left))); }
    InvokeResult Top(Args) { return Ok(Variant(sheet_->RowTop(First().top))); }
    InvokeResult Width(Args) {
        const CellRect& a = First();
        return Ok(Variant(sheet_->ColumnLeft(a.right + 1) - sheet_->ColumnLeft(a.left)));
    }
    InvokeResult Height(Args) {
        const CellRect& a = First();
        return Ok(Variant(sheet_->RowTop(a.bottom + 1) - sheet_->RowTop(a.top)));
    }

    // The user's view: selection, active cell, scrolling.
    InvokeResult Select(Args);
    InvokeResult Activate(Args);
    InvokeResult Show(Args);

    std::shared_ptr<Sheet> sheet_;
    std::vector<CellRect> areas_;
    RangeMode mode_;
};

}  // namespace xlsim
