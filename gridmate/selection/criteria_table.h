// The ordered table of criteria offered by the Find and Replace window and the Selection Helper:
// 40 criteria under 5 group headings.
#pragma once

#include <vector>

#include "gridmate/search/criterion_info.h"

namespace gridmate {

// The criterion used when no row is chosen: id 0, no name, one parameter, every option enabled.
const CCriterionInfo& DefaultCriterion();

class CriteriaTable {
  public:
    CriteriaTable();

    // The row at a list position; the default criterion for a position outside the table.
    const CCriterionInfo& Row(int position) const;
    // Rows including the group headings.
    int Count() const { return static_cast<int>(rows_.size()); }

  private:
    std::vector<CCriterionInfo> rows_;
};

}  // namespace gridmate
