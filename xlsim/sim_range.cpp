// Range: its members, its shape and the ranges derived from it, the user's view of it, and the
// Areas collection.
#include "xlsim/sim_range.h"

#include <algorithm>
#include <optional>

#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// Compares addresses, not names. Select, Activate and Show act only when the range's sheet is the
// one the state reports as active.
bool IsActiveSheet(const SimState& state, const Sheet& sheet) {
    return state.ActiveSheet() == &sheet;
}

// The areas are moved into a shared const vector that both lambdas capture, so the collection
// keeps them after the range object is gone.
DispatchRef MakeAreas(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                      std::vector<CellRect> areas) {
    // The areas are those of the range the collection was made from.
    auto shared = std::make_shared<const std::vector<CellRect>>(std::move(areas));
    return MakeCollection(
        state, ObjectKind::Areas,
        {.count = [shared] { return static_cast<std::int32_t>(shared->size()); },
         .item =
             [state, sheet, shared](std::int32_t index) {
                 // Item is 1-based: index 1 gives the range over areas[0], and each item is a
                 // single-area range in Cells mode.
                 return MakeRangeIn(state, sheet, {(*shared)[static_cast<std::size_t>(index - 1)]});
             },
         .named = {}});
}

}  // namespace

// Maps each member name and dispatch id to a getter and, for Value, NumberFormat and Formula, a
// putter. Formula and Value share PutValue, and Parent and Worksheet share one getter.
// NumberFormatLocal reuses the NumberFormat getter but has no putter entry here.
std::span<const MemberEntry<RangeObj>> RangeObj::Members() {
    // Formula put stores constants the way Value put does: there is no calculation here.
    static const MemberEntry<RangeObj> members[] = {
        {u"Value", xl::range::kValue, &RangeObj::Value, &RangeObj::PutValue},
        {u"ClearContents", xl::range::kClearContents, &RangeObj::ClearContents},
        {u"Count", xl::range::kCount, &RangeObj::Count},
        {u"Width", xl::range::kWidth, &RangeObj::Width},
        {u"Height", xl::range::kHeight, &RangeObj::Height},
        {u"Top", xl::range::kTop, &RangeObj::Top},
        {u"Left", xl::range::kLeft, &RangeObj::Left},
        {u"Text", xl::range::kText, &RangeObj::Text},
        {u"Parent", xl::range::kParent, &RangeObj::Worksheet},
        {u"Item", xl::range::kItem, &RangeObj::Item},
        // With en-US settings the local format codes are the same as NumberFormat's.
        {u"NumberFormatLocal", kNumberFormatLocal, &RangeObj::NumberFormat},
        {u"NumberFormat", xl::range::kNumberFormat, &RangeObj::NumberFormat,
         &RangeObj::PutNumberFormat},
        {u"MergeCells", xl::range::kMergeCells, &RangeObj::MergeCells},
        {u"Select", xl::range::kSelect, &RangeObj::Select},
        {u"Address", xl::range::kAddress, &RangeObj::Address},
        {u"Cells", xl::range::kCells, &RangeObj::Cells},
        {u"Column", xl::range::kColumn, &RangeObj::Column},
        {u"Columns", xl::range::kColumns, &RangeObj::Columns},
        {u"EntireColumn", xl::range::kEntireColumn, &RangeObj::EntireColumn},
        {u"EntireRow", xl::range::kEntireRow, &RangeObj::EntireRow},
        {u"Offset", xl::range::kOffset, &RangeObj::Offset},
        {u"Row", xl::range::kRow, &RangeObj::Row},
        {u"Rows", xl::range::kRows, &RangeObj::Rows},
        {u"Formula", xl::range::kFormula, &RangeObj::Formula, &RangeObj::PutValue},
        {u"HasFormula", xl::range::kHasFormula, &RangeObj::HasFormula},
        {u"Locked", xl::range::kLocked, &RangeObj::Locked},
        {u"Activate", xl::range::kActivate, &RangeObj::Activate},
        {u"Worksheet", xl::range::kWorksheet, &RangeObj::Worksheet},
        {u"SpecialCells", xl::range::kSpecialCells, &RangeObj::SpecialCells},
        {u"Show", xl::range::kShow, &RangeObj::Show},
        {u"Areas", xl::range::kAreas, &RangeObj::Areas},
        {u"Comment", xl::range::kComment, &RangeObj::Comment},
        {u"MergeArea", xl::range::kMergeArea, &RangeObj::MergeArea},
        {u"Value2", xl::range::kValue2, &RangeObj::Value2},
        {u"Hyperlinks", xl::range::kHyperlinks, &RangeObj::Hyperlinks},
    };
    return members;
}

InvokeResult RangeObj::Count(Args) {
    const CellRect& a = First();
    // Rows and Columns mode count only the first area, while Cells mode sums the cells of every
    // area. For A1:C2, Rows gives 2, Columns gives 3 and Cells gives 6.
    const std::int64_t n = mode_ == RangeMode::Rows      ? a.RowCount()
                           : mode_ == RangeMode::Columns ? a.ColumnCount()
                                                         : CellCount();
    // A range over whole columns or the whole sheet can exceed 0x7FFFFFFF cells. It fails instead
    // of wrapping to a negative count.
    if (n > 0x7FFFFFFF) {
        return Fail(hr::kOverflow);  // Count is 32-bit; Excel has CountLarge for this
    }
    return Ok(Variant(static_cast<std::int32_t>(n)));
}

InvokeResult RangeObj::Areas(Args) {
    return Ok(MakeAreas(state_, sheet_, areas_));
}

InvokeResult RangeObj::Offset(Args args) {
    std::int32_t dr = 0, dc = 0;
    // A missing offset defaults to 0, and a non-integer gives a type mismatch.
    if (!OptInt(args, 0, 0, dr) || !OptInt(args, 1, 0, dc)) {
        return Fail(hr::kTypeMismatch);
    }
    std::vector<CellRect> moved;
    // Every area is shifted by the same amount. If any area leaves the sheet, the call fails and
    // no partial range is built; for example, A1 with Offset(-1, 0) has top 0 and fails.
    for (CellRect r : areas_) {
        r.top += dr;
        r.bottom += dr;
        r.left += dc;
        r.right += dc;
        if (!r.IsOnSheet()) {
            return Fail(hr::kExcelError);
        }
        moved.push_back(r);
    }
    return Ok(Derived(std::move(moved)));
}

InvokeResult RangeObj::Entire(bool rows) const {
    std::vector<CellRect> whole;
    for (const CellRect& r : areas_) {
        // EntireRow widens each area to columns 1 through kMaxColumns, and EntireColumn widens it
        // to rows 1 through kMaxRows.
        AddArea(whole, rows ? CellRect{r.top, 1, r.bottom, kMaxColumns}
                            : CellRect{1, r.left, kMaxRows, r.right});
    }
    return Ok(Derived(std::move(whole)));
}

InvokeResult RangeObj::Comment(Args) {
    const CellRect& a = First();
    // Only the top-left cell of the first area is looked at. With no stored cell or no comment
    // there, the result is Nothing.
    const Cell* cell = sheet_->CellAt(a.top, a.left);
    if (!cell || !cell->comment) {
        return Nothing();
    }
    return Ok(MakeComment(state_, sheet_, a.top, a.left));
}

InvokeResult RangeObj::Hyperlinks(Args) {
    std::vector<HyperlinkData> links;
    // Results follow the sheet's hyperlink order. The break adds a link only once, even when it
    // touches several areas.
    for (const HyperlinkData& h : sheet_->hyperlinks) {
        for (const CellRect& r : areas_) {
            if (r.Intersects(h.range)) {
                links.push_back(h);
                break;
            }
        }
    }
    return Ok(MakeHyperlinks(state_, sheet_, std::move(links)));
}

InvokeResult RangeObj::Address(Args args) {
    AddressStyle style;
    std::int32_t referenceStyle = xl::reference_style::kA1;
    bool external = false;
    // The defaults are RowAbsolute and ColumnAbsolute true, A1 reference style, and not external.
    if (!OptBool(args, 0, true, style.rowAbsolute) ||
        !OptBool(args, 1, true, style.columnAbsolute) ||
        !OptInt(args, 2, xl::reference_style::kA1, referenceStyle) ||
        !OptBool(args, 3, false, external)) {
        return Fail(hr::kTypeMismatch);
    }
    // Any reference style other than xlA1 or xlR1C1 fails with 1004.
    if (referenceStyle != xl::reference_style::kA1 &&
        referenceStyle != xl::reference_style::kR1C1) {
        return Fail(hr::kExcelError);
    }
    style.r1c1 = referenceStyle == xl::reference_style::kR1C1;
    if (Present(args, 4)) {
        // RelativeTo must be a range, otherwise the call is a type mismatch. Only the top-left
        // cell of its first area is used.
        const std::optional<SheetAreas> relativeTo = RangeAreas(args[4]);
        if (!relativeTo) {
            return Fail(hr::kTypeMismatch);
        }
        style.relativeRow = relativeTo->areas.front().top;
        style.relativeColumn = relativeTo->areas.front().left;
    }
    std::u16string text;
    if (external) {
        auto book = sheet_->workbook.lock();
        // If the workbook is gone, the prefix is built with an empty book name.
        text = ExternalPrefix(book ? book->name : u"", sheet_->name);
    }
    // Excel's Address gives at most 255 characters: the areas that would not fit are left out
    // without a word, so the text of a long selection names only its first areas.
    constexpr std::size_t kMaxAddressLength = 255;
    // The first area is always written. Each later area is added with its comma only while the
    // total stays at or under 255; the external prefix counts toward that total. With 250
    // characters already written, ",AB12" makes 255 and is kept, while ",AB123" would make 256 and
    // stops the loop, even if later areas are shorter.
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        const std::u16string area = FormatAreas({areas_[i]}, style);
        const std::size_t added = area.size() + (i > 0 ? 1 : 0);
        if (i > 0 && text.size() + added > kMaxAddressLength) {
            break;
        }
        if (i > 0) {
            text += u',';
        }
        text += area;
    }
    return Ok(Variant(std::move(text)));
}

InvokeResult RangeObj::Item(Args args) {
    const CellRect& a = First();
    std::int32_t i = 0, j = 0;
    // The first index is required. A missing or non-integer index fails with 1004 here, not with a
    // type mismatch.
    if (!Present(args, 0) || !OptInt(args, 0, 0, i) || !OptInt(args, 1, 0, j)) {
        return Fail(hr::kExcelError);
    }
    // Rows(i) and Columns(i) take one index: a second one is refused (1004).
    if (mode_ != RangeMode::Cells && Present(args, 1)) {
        return Fail(hr::kExcelError);
    }
    CellRect r;
    if (mode_ == RangeMode::Rows) {
        // Indexes are relative to the first area and are limited only by the sheet's edges. For
        // example, with top = 5, Rows.Item(3) is row 7 across the area's columns.
        r = {a.top + i - 1, a.left, a.top + i - 1, a.right};
    } else if (mode_ == RangeMode::Columns) {
        r = {a.top, a.left + i - 1, a.bottom, a.left + i - 1};
    } else if (!Present(args, 1)) {
        // A single index runs row by row through the first area's width, also below it.
        const std::int64_t width = a.ColumnCount();
        const std::int64_t k = std::int64_t{i} - 1;
        // This is floor division, so indexes of 0 or below step upwards. With width 3, Item(0)
        // gives k = -1, row = -1 and col = 2: the last column of the row above. Item(5) gives k =
        // 4, row = 1 and col = 1.
        const std::int64_t row = k >= 0 ? k / width : -((-k + width - 1) / width);
        const std::int64_t col = k - row * width;
        r = CellRect::Cell(static_cast<std::int32_t>(a.top + row),
                           static_cast<std::int32_t>(a.left + col));
    } else {
        // With two indexes, each is a 1-based offset from the first area's top-left cell, and
        // either may fall outside the area.
        r = CellRect::Cell(a.top + i - 1, a.left + j - 1);
    }
    if (!r.IsOnSheet()) {
        return Fail(hr::kExcelError);
    }
    return Ok(Derived({r}));
}

// Only a single-area range inside one merged area yields that merged area. Anything else returns a
// range over its own areas.
InvokeResult RangeObj::MergeArea(Args) {
    const CellRect& a = First();
    if (areas_.size() == 1) {
        if (auto m = sheet_->MergedAreaAt(a.top, a.left); m && m->Contains(a)) {
            return Ok(Derived({*m}));
        }
    }
    return Ok(Derived(areas_));
}

InvokeResult RangeObj::MergeCells(Args) {
    std::int64_t covered = 0;
    // Sums the cells shared by each merged area and each area of the range. The result is False
    // when none are covered, True when the sum equals the range's cell count, and Null in between.
    for (const CellRect& m : sheet_->merged) {
        for (const CellRect& a : areas_) {
            if (auto part = Intersection(m, a)) {
                covered += part->CellCount();
            }
        }
    }
    if (covered == 0) {
        return Ok(Variant(false));
    }
    return Ok(covered == CellCount() ? Variant(true) : Variant::Null());
}

InvokeResult RangeObj::Select(Args) {
    if (!IsActiveSheet(*state_, *sheet_)) {
        return Fail(hr::kExcelError);  // "Select method of Range class failed"
    }
    // Selecting cells clears any selected shape, and the active cell becomes the top-left of the
    // first area. The event is raised after the sheet state is updated, so handlers see the new
    // selection.
    sheet_->selectedShape.reset();
    sheet_->selection = areas_;
    sheet_->activeRow = First().top;
    sheet_->activeColumn = First().left;
    state_->Raise(xl::event::kSheetSelectionChange, {MakeSheet(state_, sheet_), Derived(areas_)});
    return Ok();
}

InvokeResult RangeObj::Activate(Args) {
    if (!IsActiveSheet(*state_, *sheet_)) {
        return Fail(hr::kExcelError);
    }
    const CellRect& a = First();
    // A single cell inside the current selection only moves the active cell: the selection is kept
    // and no event is raised. Any other case goes through Select.
    if (areas_.size() == 1 && a.IsSingleCell()) {
        for (const CellRect& s : sheet_->selection) {
            if (s.Contains(a)) {
                // Inside the selection only the active cell moves.
                sheet_->activeRow = a.top;
                sheet_->activeColumn = a.left;
                return Ok();
            }
        }
    }
    return Select({});
}

InvokeResult RangeObj::Show(Args) {
    auto book = sheet_->workbook.lock();
    if (!IsActiveSheet(*state_, *sheet_) || !book) {
        return Fail(hr::kExcelError);
    }
    WindowGeometry& g = book->window;
    const CellRect& a = First();
    // Converts points to pixels at the window's zoom percent; for example, 1.25 pixels per point
    // at zoom 160 gives a scale of 2.0.
    const double scale = g.pixelsPerPoint * g.zoom / 100.0;
    // Shown whole in a pane: nothing scrolls. Else the pane that scrolls is scrolled to the cell;
    // frozen rows or columns stay, and a cell among them needs no scrolling that way.
    for (const PaneGeometry& pane : PaneLayout(g, *sheet_)) {
        // A cell counts as already shown when its right and bottom edges, measured from the pane's
        // first column and row, fit inside the pane's width and height.
        if (a.left >= pane.firstColumn && a.top >= pane.firstRow &&
            (sheet_->ColumnLeft(a.left + 1) - sheet_->ColumnLeft(pane.firstColumn)) * scale <=
                pane.width &&
            (sheet_->RowTop(a.top + 1) - sheet_->RowTop(pane.firstRow)) * scale <= pane.height) {
            return Ok();
        }
    }
    // With frozen panes, rows topRow through topRow + splitRow - 1 stay in place. A cell in them
    // needs no vertical scroll.
    const bool frozenRow =
        g.freezePanes && g.splitRow > 0 && a.top >= g.topRow && a.top < g.topRow + g.splitRow;
    const bool frozenColumn = g.freezePanes && g.splitColumn > 0 && a.left >= g.leftColumn &&
                              a.left < g.leftColumn + g.splitColumn;
    if (!frozenColumn) {
        // The scroll position never lands inside the frozen part. With leftColumn 4 and
        // splitColumn 2, a cell in column 2 is not frozen, and it scrolls to column max(2, 6) = 6.
        g.scrollColumn = g.freezePanes ? std::max(a.left, g.leftColumn + g.splitColumn) : a.left;
    }
    if (!frozenRow) {
        g.scrollRow = g.freezePanes ? std::max(a.top, g.topRow + g.splitRow) : a.top;
    }
    return Ok();
}

DispatchRef MakeRangeIn(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                        std::vector<CellRect> areas, RangeMode mode) {
    // The mode defaults to Cells through the declaration in the header.
    return gridmate::MakeDispatch<RangeObj>(state, sheet, std::move(areas), mode);
}

DispatchRef MakeRange(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                      std::vector<CellRect> areas) {
    // Always builds a Cells-mode range.
    return MakeRangeIn(state, sheet, std::move(areas));
}

std::optional<SheetAreas> RangeAreas(const Variant& v) {
    // Any non-object, or an object that is not a RangeObj, gives nullopt. Otherwise the result
    // holds the range's sheet pointer and a copy of its areas.
    const auto* range = v.IsObject() ? dynamic_cast<const RangeObj*>(v.AsObject().get()) : nullptr;
    if (!range) {
        return std::nullopt;
    }
    return SheetAreas{range->sheet(), range->areas()};
}

}  // namespace xlsim
