/*
 * Finds the cells of a range that SpecialCells would give for blanks, constants, formulas or
 * comments, without calling SpecialCells. WalkSpecialCells clips each area of the range to the
 * sheet's used range and cuts it into bands of at most blockCells cells. ReadBand then classifies
 * each cell of a band from one Formula and one Value2 array per band, asking single cells only
 * where those arrays leave it open. The cells found are keyed into one ordered set. RectsOf joins
 * them into rectangles, and UniteRangeList turns those into a single range.
 */
#include "gridmate/worksheet/cell_kind_walk.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/worksheet/range_union.h"

namespace gridmate {

namespace xl = excel;

namespace {

// Inclusive sheet coordinates, counted from 1 like Excel's Row and Column.
struct Rect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
};

// Where a range of one area lies on its sheet.
bool RectOf(const DispatchRef& range, Rect& rect) {
    // Fails when any property call fails or the range reports no rows or columns, so an empty used
    // range yields no Rect.
    std::int32_t rows = 0, columns = 0;
    if (!range.GetInt(xl::range::kRow, rect.top) || !range.GetInt(xl::range::kColumn, rect.left) ||
        !range.Get(xl::range::kRows).Object().GetInt(xl::collection::kCount, rows) ||
        !range.Get(xl::range::kColumns).Object().GetInt(xl::collection::kCount, columns) ||
        rows < 1 || columns < 1) {
        return false;
    }
    rect.bottom = rect.top + rows - 1;
    rect.right = rect.left + columns - 1;
    return true;
}

// The overlap of two rectangles. For example, B2:D5 and C4:F9 give C4:D5, and disjoint rectangles
// give nullopt.
std::optional<Rect> Clip(const Rect& a, const Rect& b) {
    const Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                 std::min(a.right, b.right)};
    if (r.top > r.bottom || r.left > r.right) {
        return std::nullopt;
    }
    return r;
}

// Column letters are built in bijective base 26, last letter first. For example, column 28 gives
// 'B' from (27 % 26), then c = 27 / 26 = 1 gives 'A', making "$AB$" plus the row.
std::u16string CellText(std::int32_t row, std::int32_t column) {
    std::u16string letters;
    for (std::int32_t c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
    }
    return u"$" + letters + u"$" + AsciiToU16(std::to_string(row));
}

// A single cell is written without the ":" part, for example "$B$3" rather than "$B$3:$B$3".
std::u16string RectText(const Rect& r) {
    std::u16string text = CellText(r.top, r.left);
    if (r.bottom != r.top || r.right != r.left) {
        text += u":" + CellText(r.bottom, r.right);
    }
    return text;
}

// Packs row above column, so the ordered set sorts cells by row and then by column, as long as the
// column stays below 65,536.
std::uint64_t Key(std::int32_t row, std::int32_t column) {
    return (static_cast<std::uint64_t>(row) << 16) | static_cast<std::uint64_t>(column);
}

// The value kind of SpecialCells' value argument that a value belongs to.
std::int32_t ValueKind(const Variant& v) {
    // The results are bit flags, and callers test them with & against the requested kinds.
    // Anything that is not logical, an error, a number or a date counts as text.
    if (v.IsBool()) {
        return xl::cell_value::kLogical;
    }
    if (v.IsError()) {
        return xl::cell_value::kErrors;
    }
    if (v.IsNumber() || v.IsDate()) {
        return xl::cell_value::kNumbers;
    }
    return xl::cell_value::kTextValues;
}

// Element (i, j) of what a read of a band gave: an array for several cells, a value for one.
const Variant& Element(const Variant& read, std::int32_t i, std::int32_t j) {
    // A one-cell range returns a plain value rather than a 1×1 array, so every (i, j) maps to that
    // value.
    return read.IsArray() ? read.AsArray().At(i, j) : read;
}

// Guards against indexing outside what Excel returned. A one-cell band must give a scalar, and a
// larger band must give an array with exactly its rows and columns.
bool Shaped(const Variant& read, const Rect& band) {
    if (band.top == band.bottom && band.left == band.right) {
        return !read.IsArray();
    }
    return read.IsArray() && read.AsArray().rows == band.bottom - band.top + 1 &&
           read.AsArray().columns == band.right - band.left + 1;
}

// Adds the cells of the band that are of the kind. False when a call fails.
bool ReadBand(const DispatchRef& sheet, const Rect& band, std::int32_t type, std::int32_t value,
              std::set<std::uint64_t>& found) {
    // Comments have no array property, so each cell of the band is fetched through Item (relative
    // indices from 1) and asked for its Comment.
    const DispatchRef range = sheet.Get(xl::worksheet::kRange, {Variant(RectText(band))}).Object();
    if (type == xl::cell_type::kComments) {
        for (std::int32_t r = band.top; r <= band.bottom; ++r) {
            for (std::int32_t c = band.left; c <= band.right; ++c) {
                const DispatchRef cell = range
                                             .Get(xl::range::kItem, {Variant(r - band.top + 1),
                                                                     Variant(c - band.left + 1)})
                                             .Object();
                const InvokeResult comment = cell.Get(xl::range::kComment);
                if (!cell || !comment.ok()) {
                    return false;
                }
                // Only a non-null object counts as a comment. Any other successful result leaves
                // the cell out.
                if (comment.value.IsObject() && comment.value.AsObject()) {
                    found.insert(Key(r, c));
                }
            }
        }
        return true;
    }
    const InvokeResult formulas = range.Get(xl::range::kFormula);
    const InvokeResult values = range.Get(xl::range::kValue2);
    if (!range || !formulas.ok() || !values.ok() || !Shaped(formulas.value, band) ||
        !Shaped(values.value, band)) {
        return false;
    }
    // A value of 0 selects every kind. Otherwise only the cells whose ValueKind shares a bit with
    // the value are taken.
    const std::int32_t kinds = value == 0 ? xl::cell_value::kAll : value;
    for (std::int32_t r = band.top; r <= band.bottom; ++r) {
        for (std::int32_t c = band.left; c <= band.right; ++c) {
            const Variant& f = Element(formulas.value, r - band.top, c - band.left);
            const Variant& v = Element(values.value, r - band.top, c - band.left);
            // A Formula beginning with "=" marks a formula. A formula's Value2 normally differs
            // from its formula text, so only the equal case is doubtful.
            bool isFormula = f.IsString() && !f.AsString().empty() && f.AsString().front() == u'=';
            // When the displayed value equals the formula text, the cell may be a text constant
            // that starts with "=", so HasFormula decides.
            if (isFormula && v.IsString() && v.AsString() == f.AsString()) {
                // A text cell may hold "=..." as its text: the cell itself tells.
                const DispatchRef cell = range
                                             .Get(xl::range::kItem, {Variant(r - band.top + 1),
                                                                     Variant(c - band.left + 1)})
                                             .Object();
                const InvokeResult has = cell.Get(xl::range::kHasFormula);
                if (!has.ok() || !has.value.IsBool()) {
                    return false;
                }
                isFormula = has.value.AsBool();
            }
            bool take = false;
            // Blanks are non-formula cells with an empty value. Constants are non-formula cells
            // with a non-empty value of a requested kind. Formulas only need a result of a
            // requested kind.
            if (type == xl::cell_type::kBlanks) {
                take = !isFormula && v.IsEmpty();
            } else if (type == xl::cell_type::kConstants) {
                take = !isFormula && !v.IsEmpty() && (ValueKind(v) & kinds) != 0;
            } else if (type == xl::cell_type::kFormulas) {
                take = isFormula && (ValueKind(v) & kinds) != 0;
            }
            if (take) {
                found.insert(Key(r, c));
            }
        }
    }
    return true;
}

// Rectangles covering the cells: runs along the rows, joined downwards where a run of the row
// below covers the same columns; ordered by their top-left cells.
std::vector<Rect> RectsOf(const std::set<std::uint64_t>& cells) {
    // The set iterates in row-then-column order, so consecutive columns of one row extend the last
    // run. For example, B3, C3 and E3 give runs B3:C3 and E3.
    std::vector<Rect> runs;
    for (const std::uint64_t key : cells) {
        const auto r = static_cast<std::int32_t>(key >> 16);
        const auto c = static_cast<std::int32_t>(key & 0xFFFF);
        if (!runs.empty() && runs.back().top == r && runs.back().right + 1 == c) {
            runs.back().right = c;
        } else {
            runs.push_back({r, c, r, c});
        }
    }
    std::vector<Rect> rects;
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> open;
    for (const Rect& run : runs) {
        const auto it = open.find({run.left, run.right});
        // A run extends an open rectangle only when that rectangle has the same columns and ends
        // on the row just above. For example, B3:C3 followed by B4:C4 becomes B3:C4.
        if (it != open.end() && rects[it->second].bottom + 1 == run.top) {
            rects[it->second].bottom = run.top;
        } else {
            open[{run.left, run.right}] = rects.size();
            rects.push_back(run);
        }
    }
    // Joining downwards leaves rectangles in order of their first row of columns only, so they are
    // re-sorted by top and then left.
    std::stable_sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return rects;
}

}  // namespace

// Returns an empty reference for an unsupported type, for any failed call or unexpected array
// shape, and when no cell matches.
DispatchRef WalkSpecialCells(const DispatchRef& application, const DispatchRef& range,
                             std::int32_t type, std::int32_t value, std::int32_t blockCells,
                             const ProgressFactory& progress) {
    if (type != xl::cell_type::kBlanks && type != xl::cell_type::kConstants &&
        type != xl::cell_type::kFormulas && type != xl::cell_type::kComments) {
        return {};
    }
    const DispatchRef sheet = range.Get(xl::range::kWorksheet).Object();
    Rect used;
    if (!RectOf(sheet.Get(xl::worksheet::kUsedRange).Object(), used)) {
        return {};
    }
    const DispatchRef areas = range.Get(xl::range::kAreas).Object();
    std::int32_t count = 0;
    if (!areas.GetInt(xl::collection::kCount, count) || count < 1) {
        return {};
    }
    std::vector<Rect> scope(static_cast<std::size_t>(count));
    for (std::int32_t i = 1; i <= count; ++i) {
        if (!RectOf(areas.Get(xl::collection::kItem, {Variant(i)}).Object(),
                    scope[static_cast<std::size_t>(i - 1)])) {
            return {};
        }
    }
    // Excel looks at the whole used range when asked about a single cell.
    if (scope.size() == 1 && scope.front().top == scope.front().bottom &&
        scope.front().left == scope.front().right) {
        scope = {used};
    }
    // Because the result is a set, a cell that lies in several overlapping areas is found only
    // once.
    std::set<std::uint64_t> found;
    for (const Rect& area : scope) {
        const std::optional<Rect> clip = Clip(area, used);
        if (!clip) {
            continue;
        }
        const std::int32_t width = clip->right - clip->left + 1;
        // Bands hold whole rows of the clipped area where they fit. With blockCells 16,384 and
        // width 100, bands are 163 rows by 100 columns (16,300 cells). With width 20,000, bands
        // are a single row cut into pieces of 16,384 columns.
        const std::int32_t bandRows = std::max<std::int32_t>(1, blockCells / width);
        const std::int32_t bandColumns = std::min(width, std::max<std::int32_t>(1, blockCells));
        for (std::int32_t top = clip->top; top <= clip->bottom; top += bandRows) {
            for (std::int32_t left = clip->left; left <= clip->right; left += bandColumns) {
                const Rect band{top, left, std::min(clip->bottom, top + bandRows - 1),
                                std::min(clip->right, left + bandColumns - 1)};
                if (!ReadBand(sheet, band, type, value, found)) {
                    return {};
                }
            }
        }
    }
    std::vector<DispatchRef> parts;
    for (const Rect& rect : RectsOf(found)) {
        DispatchRef part = sheet.Get(xl::worksheet::kRange, {Variant(RectText(rect))}).Object();
        if (!part) {
            return {};
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty()) {
        return {};
    }
    // Each rectangle has become its own range first, so a failure to make any one of them returns
    // an empty result rather than a partial one.
    return UniteRangeList(application, parts, progress);
}

}  // namespace gridmate
