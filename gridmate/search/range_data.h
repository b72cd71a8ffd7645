// CRangeData: a range together with the worksheet that holds it; one entry of a search domain or
// of a list of matches.
#pragma once

#include <memory>

#include "gridmate/core/automation/dispatch_ref.h"

namespace gridmate {

struct CRangeData {
    DispatchRef range;
    DispatchRef worksheet;  // empty for entries of a search within a given range
};

// Entries are shared: a match handed to a window is the same object the finder remembers having
// replaced.
using RangeDataPtr = std::shared_ptr<CRangeData>;

inline RangeDataPtr MakeRangeData(DispatchRef range, DispatchRef worksheet) {
    return std::make_shared<CRangeData>(CRangeData{std::move(range), std::move(worksheet)});
}

}  // namespace gridmate
