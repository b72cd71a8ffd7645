// The history of the places selected in one Excel main window, newest first, behind the ribbon's
// Previous, Next and History controls.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "gridmate/core/automation/dispatch_object.h"

namespace gridmate {

// One recorded place. The range reference is kept for the entry's lifetime; the texts survive
// the range's sheet or workbook going away.
struct CHistoryData {
    DispatchRef range;
    std::u16string address;    // absolute A1; empty when it could not be read
    std::u16string sheetName;  // empty when it could not be read

    // Entries without an address are never equal to anything, not even themselves.
    bool SamePlace(const CHistoryData& other) const {
        return !address.empty() && !other.address.empty() && address == other.address &&
               sheetName == other.sheetName;
    }
};

class NavigationHistory {
  public:
    static constexpr std::size_t kMaxEntries = 50;
    // Longest label of a History menu item, in UTF-16 code units, before escaping.
    static constexpr std::size_t kMaxLabelLength = 1023;

    // Recorded places are found again, and Excel's selection moved, through the application
    // WorksheetAccess is linked with; while it is unlinked navigation does nothing.
    NavigationHistory() = default;

    // Records a selection change; true when the history changed. Selection changes caused by
    // the history's own navigation are not recorded.
    bool Record(const DispatchRef& target);

    // Step towards older or newer entries and select that place.
    void Previous();
    void Next();
    // Selects the index-th entry (0 is the newest); an index past the oldest changes nothing.
    void GoTo(std::size_t index);

    bool IsEmpty() const { return entries_.empty(); }
    bool IsAtNewest() const;
    bool IsAtOldest() const;  // also true without a current entry
    bool IsCurrent(std::size_t index) const;
    bool IsNavigating() const { return navigating_; }
    std::size_t Size() const { return entries_.size(); }
    // The index-th entry from the newest, or null.
    const CHistoryData* Entry(std::size_t index) const;

    // The toggle buttons of the History menu, without the enclosing menu element; empty when
    // the history is empty.
    std::u16string MenuItems() const;

    void Clear();

  private:
    using Entries = std::list<std::shared_ptr<CHistoryData>>;

    Entries::const_iterator CurrentPosition() const;
    // Selects the place in Excel; the selection change Excel reports meanwhile is not recorded.
    void Navigate(const CHistoryData& entry);
    std::u16string Label(const CHistoryData& entry, const std::u16string& activeSheet) const;

    Entries entries_;
    std::shared_ptr<CHistoryData> current_;
    bool navigating_ = false;
};

// Writes text as XML attribute content: &, <, >, and the double quote become character
// entities; characters XML cannot carry become U+FFFD.
void AppendXmlEscaped(std::u16string& out, std::u16string_view text);

}  // namespace gridmate
