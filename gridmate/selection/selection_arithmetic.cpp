/*
 * Rectangle arithmetic on cell boxes, given as 1-based top, left, bottom and right, plus
 * conversion between A1 address text and box lists. Parsing drops a sheet-name prefix, splits at
 * commas and reads each area from one or two reference ends. Formatting writes absolute addresses
 * and uses the row or column form for whole lines. Combining, moving, resizing and extending each
 * take and return box lists, and every combination drops boxes held inside another.
 */
#include "gridmate/selection/selection_arithmetic.h"

#include <algorithm>

namespace gridmate {
namespace {

// Leaves out the boxes that another box contains (the first of two equal ones stays).
CellBoxes WithoutContained(const CellBoxes& boxes) {
    // A box is dropped when another box contains it. Two equal boxes contain each other, so
    // without the j < i test both would be dropped; with it, only the later one goes.
    CellBoxes kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < boxes.size() && !inside; ++j) {
            if (i == j || !boxes[j].Contains(boxes[i])) {
                continue;
            }
            inside = !(boxes[i] == boxes[j]) || j < i;
        }
        if (!inside) {
            kept.push_back(boxes[i]);
        }
    }
    return kept;
}

// Each cut is applied to every piece left so far. For example, A1:C3 minus B2 leaves A1:C1, A3:C3,
// A2 and C2.
CellBoxes SubtractAll(const CellBoxes& from, const CellBoxes& cuts) {
    CellBoxes rest = from;
    for (const CellBox& cut : cuts) {
        CellBoxes next;
        for (const CellBox& box : rest) {
            CellBoxes parts = SubtractBox(box, cut);
            next.insert(next.end(), parts.begin(), parts.end());
        }
        rest = std::move(next);
    }
    return rest;
}

bool OnSheet(const CellBox& box) {
    // True when the box lies on the sheet and its corners are not swapped.
    return box.top >= 1 && box.left >= 1 && box.bottom <= kSheetRows &&
           box.right <= kSheetColumns && box.top <= box.bottom && box.left <= box.right;
}

// Bijective base 26, where A is 1 and Z is 26. For example, 28 gives remainder 1 (B) and then 1
// (A), so "AB". A value of zero or less gives an empty name.
std::u16string ColumnName(std::int32_t column) {
    std::u16string name;
    while (column > 0) {
        const std::int32_t digit = (column - 1) % 26;
        name.insert(name.begin(), static_cast<char16_t>(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

std::u16string Number(std::int32_t value) {
    std::u16string text;
    for (char c : std::to_string(value)) {
        text += static_cast<char16_t>(c);
    }
    return text;
}

// One end of a reference: a column, a row or both; each may be missing (whole rows or columns).
struct RefEnd {
    std::int32_t column = 0;
    std::int32_t row = 0;
};

// Reads an optional $, up to three letters in either case, then a $ accepted only after letters,
// then up to seven digits. A part not written stays 0. For example, "$C$12" gives column 3 and row
// 12.
std::optional<RefEnd> ParseEnd(std::u16string_view text) {
    RefEnd end;
    std::size_t i = 0;
    if (i < text.size() && text[i] == u'$') {
        ++i;
    }
    std::size_t letters = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
        if (c < u'A' || c > u'Z') {
            break;
        }
        if (++letters > 3) {
            return std::nullopt;
        }
        // For example, "XFD" gives (24 × 26 + 6) × 26 + 4 = 16384.
        end.column = end.column * 26 + (c - u'A' + 1);
        ++i;
    }
    if (i < text.size() && text[i] == u'$') {
        if (letters == 0) {
            return std::nullopt;
        }
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        if (++digits > 7) {
            return std::nullopt;
        }
        end.row = end.row * 10 + (text[i] - u'0');
        ++i;
    }
    // Rejects leftover text, an end with neither letters nor digits, anything past the sheet's
    // limits, and a written row of 0.
    if (i != text.size() || (letters == 0 && digits == 0) || end.column > kSheetColumns ||
        end.row > kSheetRows || (digits > 0 && end.row == 0)) {
        return std::nullopt;
    }
    return end;
}

// With no colon, the single end stands for both ends.
std::optional<CellBox> ParseArea(std::u16string_view text) {
    const std::size_t colon = text.find(u':');
    const std::optional<RefEnd> first = ParseEnd(text.substr(0, colon));
    const std::optional<RefEnd> second =
        colon == std::u16string_view::npos ? first : ParseEnd(text.substr(colon + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    const bool columns = first->row == 0 && second->row == 0;
    const bool rows = first->column == 0 && second->column == 0;
    if (columns && rows) {
        return std::nullopt;
    }
    // Mixed forms such as "A1:3", where one end lacks its row or its column, are rejected.
    if (!columns && !rows &&
        (first->row == 0 || first->column == 0 || second->row == 0 || second->column == 0)) {
        return std::nullopt;
    }
    if ((columns || rows) && colon == std::u16string_view::npos) {
        return std::nullopt;  // "A" or "3" alone is no reference
    }
    CellBox box;
    // Ends are ordered by min and max, so "B3:A1" becomes A1:B3. Column-only areas span every row,
    // and row-only areas span every column.
    box.top = columns ? 1 : std::min(first->row, second->row);
    box.bottom = columns ? kSheetRows : std::max(first->row, second->row);
    box.left = rows ? 1 : std::min(first->column, second->column);
    box.right = rows ? kSheetColumns : std::max(first->column, second->column);
    return box;
}

}  // namespace

std::optional<CellBox> Intersection(const CellBox& a, const CellBox& b) {
    // The overlap is the larger of the starts and the smaller of the ends. It is empty when the
    // corners cross.
    CellBox both{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                 std::min(a.right, b.right)};
    if (both.top > both.bottom || both.left > both.right) {
        return std::nullopt;
    }
    return both;
}

// Yields at most four pieces that never overlap. Strips above and below the overlap keep the full
// width, while the side pieces cover only the overlap's rows. No overlap returns the box itself,
// and a full cover returns nothing.
CellBoxes SubtractBox(const CellBox& from, const CellBox& cut) {
    const std::optional<CellBox> common = Intersection(from, cut);
    if (!common) {
        return {from};
    }
    CellBoxes parts;
    if (common->top > from.top) {
        parts.push_back({from.top, from.left, common->top - 1, from.right});
    }
    if (common->bottom < from.bottom) {
        parts.push_back({common->bottom + 1, from.left, from.bottom, from.right});
    }
    if (common->left > from.left) {
        parts.push_back({common->top, from.left, common->bottom, common->left - 1});
    }
    if (common->right < from.right) {
        parts.push_back({common->top, common->right + 1, common->bottom, from.right});
    }
    return parts;
}

CellBoxes CombineSelections(SelectionCombine how, const CellBoxes& present, const CellBoxes& made) {
    switch (how) {
        case SelectionCombine::Replace:
            return WithoutContained(made);
        // Boxes that overlap without one containing the other both stay.
        case SelectionCombine::Add: {
            CellBoxes both = present;
            both.insert(both.end(), made.begin(), made.end());
            return WithoutContained(both);
        }
        case SelectionCombine::Subtract:
            return WithoutContained(SubtractAll(present, made));
        case SelectionCombine::Intersect: {
            CellBoxes common;
            for (const CellBox& a : present) {
                for (const CellBox& b : made) {
                    if (std::optional<CellBox> both = Intersection(a, b)) {
                        common.push_back(*both);
                    }
                }
            }
            return WithoutContained(common);
        }
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

// All or nothing: if any moved box would leave the sheet, the original boxes come back. For
// example, A1:B2 moved up would start at row 0.
CellBoxes MoveSelection(const CellBoxes& boxes, std::int32_t rows, std::int32_t columns) {
    CellBoxes moved;
    for (const CellBox& box : boxes) {
        const CellBox next{box.top + rows, box.left + columns, box.bottom + rows,
                           box.right + columns};
        if (!OnSheet(next)) {
            return boxes;
        }
        moved.push_back(next);
    }
    return moved;
}

CellBoxes ResizeSelection(const CellBoxes& boxes, SelectionEdge edge, bool grow) {
    CellBoxes resized;
    for (CellBox box : boxes) {
        const std::int32_t step = grow ? 1 : -1;
        switch (edge) {
            case SelectionEdge::Top:
                // The clamp keeps at least one row or column and stays on the sheet. For example,
                // shrinking B2:C3 at the right gives B2:B3, while B2 shrunk at the bottom stays
                // B2.
                box.top = std::clamp(box.top - step, std::int32_t{1}, box.bottom);
                break;
            case SelectionEdge::Bottom:
                box.bottom = std::clamp(box.bottom + step, box.top, kSheetRows);
                break;
            case SelectionEdge::Left:
                box.left = std::clamp(box.left - step, std::int32_t{1}, box.right);
                break;
            case SelectionEdge::Right:
                box.right = std::clamp(box.right + step, box.left, kSheetColumns);
                break;
        }
        resized.push_back(box);
    }
    return resized;
}

CellBoxes ExtendToColumn(const CellBoxes& boxes, std::int32_t lastColumn) {
    CellBoxes extended = boxes;
    for (CellBox& box : extended) {
        // Never shrinks a box: a target column left of the box leaves its right edge as it was.
        // For example, B2:C3 extended to column 6 gives B2:F3.
        box.right = std::clamp(std::max(box.right, lastColumn), box.left, kSheetColumns);
    }
    return extended;
}

CellBoxes ExtendToRow(const CellBoxes& boxes, std::int32_t lastRow) {
    CellBoxes extended = boxes;
    for (CellBox& box : extended) {
        box.bottom = std::clamp(std::max(box.bottom, lastRow), box.top, kSheetRows);
    }
    return extended;
}

std::optional<CellBoxes> ParseA1Boxes(std::u16string_view address) {
    // The sheet name may hold commas and exclamation marks only inside quotes.
    if (!address.empty() && address.front() == u'\'') {
        std::size_t i = 1;
        while (i < address.size()) {
            if (address[i] == u'\'') {
                if (i + 1 < address.size() && address[i + 1] == u'\'') {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        // The name must be closed by a quote that is followed directly by "!".
        if (i + 1 >= address.size() || address[i + 1] != u'!') {
            return std::nullopt;
        }
        address.remove_prefix(i + 2);
    } else if (const std::size_t bang = address.find(u'!'); bang != std::u16string_view::npos) {
        address.remove_prefix(bang + 1);
    }
    CellBoxes boxes;
    // Areas are split at each comma, and any area that fails to parse fails the whole address.
    while (true) {
        const std::size_t comma = address.find(u',');
        const std::optional<CellBox> box = ParseArea(address.substr(0, comma));
        if (!box) {
            return std::nullopt;
        }
        boxes.push_back(*box);
        if (comma == std::u16string_view::npos) {
            return boxes;
        }
        address.remove_prefix(comma + 1);
    }
}

std::u16string FormatA1Box(const CellBox& box) {
    // The whole-column test comes first, so a box covering the entire sheet is written in column
    // form.
    if (box.top == 1 && box.bottom == kSheetRows) {
        return u"$" + ColumnName(box.left) + u":$" + ColumnName(box.right);
    }
    if (box.left == 1 && box.right == kSheetColumns) {
        return u"$" + Number(box.top) + u":$" + Number(box.bottom);
    }
    std::u16string text = u"$" + ColumnName(box.left) + u"$" + Number(box.top);
    // A single cell is written without a colon.
    if (box.top != box.bottom || box.left != box.right) {
        text += u":$" + ColumnName(box.right) + u"$" + Number(box.bottom);
    }
    return text;
}

std::u16string FormatA1Boxes(const CellBoxes& boxes) {
    std::u16string text;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A box equal to an earlier one is skipped, so duplicates are written once.
        if (std::find(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(i), boxes[i]) !=
            boxes.begin() + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        if (!text.empty()) {
            text += u',';
        }
        text += FormatA1Box(boxes[i]);
    }
    return text;
}

}  // namespace gridmate
