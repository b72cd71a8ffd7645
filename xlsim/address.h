// Cell rectangles and Excel's address texts (A1 and R1C1), as the simulated Excel reads and
// writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xlsim {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxColumns = 16384;

// A rectangle of cells, 1-based and inclusive.
struct CellRect {
    std::int32_t top = 1;
    std::int32_t left = 1;
    std::int32_t bottom = 1;
    std::int32_t right = 1;

    static CellRect Cell(std::int32_t row, std::int32_t column) {
        return {row, column, row, column};
    }
    std::int64_t RowCount() const { return std::int64_t{bottom} - top + 1; }
    std::int64_t ColumnCount() const { return std::int64_t{right} - left + 1; }
    std::int64_t CellCount() const { return RowCount() * ColumnCount(); }
    bool IsSingleCell() const { return top == bottom && left == right; }
    bool Contains(std::int32_t row, std::int32_t column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool Contains(const CellRect& other) const {
        return Contains(other.top, other.left) && Contains(other.bottom, other.right);
    }
    bool Intersects(const CellRect& other) const {
        return top <= other.bottom && other.top <= bottom && left <= other.right &&
               other.left <= right;
    }
    bool IsWholeColumns() const { return top == 1 && bottom == kMaxRows; }
    bool IsWholeRows() const { return left == 1 && right == kMaxColumns; }
    bool IsOnSheet() const {
        return top >= 1 && left >= 1 && bottom <= kMaxRows && right <= kMaxColumns &&
               top <= bottom && left <= right;
    }
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

std::optional<CellRect> Intersection(const CellRect& a, const CellRect& b);
CellRect BoundingRect(const CellRect& a, const CellRect& b);

// A parsed reference such as "'[Book1.xlsx]My Sheet'!$A$1:B2,C3".
struct Reference {
    std::u16string book;   // empty when not given
    std::u16string sheet;  // empty when not given
    std::vector<CellRect> areas;
};

// Parses an A1 reference with optional book and sheet and comma-separated areas. Accepts cells,
// cell ranges, whole columns ("A:C") and whole rows ("2:5"), each part with or without "$".
std::optional<Reference> ParseReference(std::u16string_view text);

std::u16string ColumnLetters(std::int32_t column);

struct AddressStyle {
    bool rowAbsolute = true;
    bool columnAbsolute = true;
    bool r1c1 = false;
    // R1C1 relative references count from this cell.
    std::int32_t relativeRow = 1;
    std::int32_t relativeColumn = 1;
};

std::u16string FormatArea(const CellRect& area, const AddressStyle& style);
// Areas joined by commas.
std::u16string FormatAreas(const std::vector<CellRect>& areas, const AddressStyle& style);
// "[Book]Sheet!" in quotes when either name needs them.
std::u16string ExternalPrefix(std::u16string_view book, std::u16string_view sheet);

}  // namespace xlsim
