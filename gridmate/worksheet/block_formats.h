// The number format of every cell of a block, from the one text Excel gives for the block's
// Range.Value with the data type xlRangeValueXMLSpreadsheet (11): an XML workbook whose styles
// hold the number formats (NumberFormat ss:Format, some built-ins by name, "Percent" for 0.00%)
// and whose cells name their style (ss:StyleID), rows and cells placed with ss:Index and merged
// areas spread with ss:MergeAcross and ss:MergeDown.
//
// The reader is small and strict: no document type, no entities beyond the five predefined ones
// and numeric character references, bounded depth and size, and the text must agree cell for cell
// with the block's Value2 (a cell where it says a value Value2 has not, or the other way round,
// rejects the whole text). It never guesses: a cell whose format is not certain (its style is
// missing or names a format this reader does not know, it lies under a merged area, its row or
// column carries a style of its own) has no format here and is asked of Excel as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/variant.h"

namespace gridmate {

inline constexpr std::int32_t kValueXmlSpreadsheet = 11;  // xlRangeValueXMLSpreadsheet

struct BlockFormats {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<std::u16string> formats;  // the format codes in use, each once
    std::vector<std::int32_t> cells;      // row by row: index into formats, -1 when not certain

    // The format code of the cell at (row, column), from 0; null when not certain.
    const std::u16string* At(std::int32_t row, std::int32_t column) const;
};

// Reads the text for the block whose Value2 array is value2; nothing when the text cannot be read
// or disagrees with value2.
std::optional<BlockFormats> ReadBlockFormats(std::u16string_view xml, const VariantArray& value2);

// The code of a built-in format that the text gives by name ("0.00%" for "Percent"); nothing for a
// name this reader does not know.
std::optional<std::u16string_view> NamedFormatCode(std::u16string_view name);

}  // namespace gridmate
