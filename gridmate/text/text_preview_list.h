// ITextPreviewList: what the text engine sees of the Text dialog's preview list (columns Address,
// Old, New). The dialog's list control implements it; tests use a recording fake. A row whose new
// text is the old one (the cell would not be written) is marked unchanged, for the list to show
// it as such.
#pragma once

#include <cstdint>
#include <string>

namespace gridmate {

class ITextPreviewList {
  public:
    virtual ~ITextPreviewList() = default;

    virtual void DeleteAllRows() = 0;
    // Inserts a row before row index; an index at or past the end appends, as list controls do.
    virtual void InsertRow(std::int32_t index, const std::u16string& address,
                           std::intptr_t itemData, const std::u16string& oldText,
                           const std::u16string& newText, bool changed) = 0;
    virtual std::int32_t RowCount() const = 0;
};

}  // namespace gridmate
