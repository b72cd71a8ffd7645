// ForEachItem: walks an Excel collection (Areas, Rows, Columns, Hyperlinks, Worksheets, ...) the
// way automation offers it, Count and then Item(1) to Item(Count).
#pragma once

#include <cstdint>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/excel_dispids.h"

namespace gridmate {

// Calls visit(item) for each item that can be read; an item that cannot is passed over. countId
// is the collection's Count (a Range counts with its own DISPID). False when Count cannot be read.
template <typename Visit>
bool ForEachItem(const DispatchRef& collection, DispId countId, Visit&& visit) {
    std::int32_t count = 0;
    if (!collection.GetInt(countId, count) || count < 0) {
        return false;
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        if (const DispatchRef item =
                collection.Get(excel::collection::kItem, {Variant(i)}).Object()) {
            visit(item);
        }
    }
    return true;
}

}  // namespace gridmate
