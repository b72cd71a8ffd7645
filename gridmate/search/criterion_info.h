// One criterion of a search: which cells (or rows, or columns) it looks for and which controls of
// the search windows it uses. Plain data, so that the pattern and search code can carry a copy
// without linking the criteria table.
#pragma once

#include <string>

#include "gridmate/resources/string_ids.h"

namespace gridmate {

enum ParamKind : int {
    ParamGeneral = 1,
    ParamText = 2,
    ParamNumber = 3,  // parameter boxes keep only integers
};

struct CCriterionInfo {
    std::u16string name;  // from the string table, by id
    int id = 0;           // string id of the name; tells criteria apart
    bool listed = true;
    bool cellLevel = true;  // deals with cell values: the replace controls apply
    bool header = false;    // group heading, cannot be chosen
    std::u16string label1;  // cue banners of the parameter boxes
    std::u16string label2;
    bool hasParam1 = true;
    bool hasParam2 = false;
    bool param1UsesEdit = false;
    bool param2UsesEdit = false;
    bool matchCaseEnabled = true;
    bool regexEnabled = true;
    bool wholeCellEnabled = true;
    ParamKind paramKind = ParamGeneral;
    bool selectObjectEnabled = true;  // cell / entire row / entire column applies
    bool selectRangeEnabled = true;
};

// Criteria that compile the first parameter into a pattern.
constexpr bool UsesPattern(int id) {
    switch (id) {
        case IDS_CRIT_BEGINS_WITH:
        case IDS_CRIT_NOT_BEGIN_WITH:
        case IDS_CRIT_ENDS_WITH:
        case IDS_CRIT_NOT_END_WITH:
        case IDS_CRIT_CONTAINS:
        case IDS_CRIT_NOT_CONTAIN:
        case IDS_CRIT_EQUAL_TO:
        case IDS_CRIT_NOT_EQUAL_TO:
            return true;
        default:
            return false;
    }
}

// Pattern criteria that accept the cells without a match.
constexpr bool IsNegativeTextCriterion(int id) {
    return id == IDS_CRIT_NOT_BEGIN_WITH || id == IDS_CRIT_NOT_END_WITH ||
           id == IDS_CRIT_NOT_CONTAIN || id == IDS_CRIT_NOT_EQUAL_TO;
}

// Criteria whose matches are whole rows or columns rather than cells.
constexpr bool IsRowOrColumnCriterion(int id) {
    switch (id) {
        case IDS_CRIT_ODD_ROWS:
        case IDS_CRIT_EVEN_ROWS:
        case IDS_CRIT_EVERY_N_ROWS:
        case IDS_CRIT_EMPTY_ROWS:
        case IDS_CRIT_ODD_COLUMNS:
        case IDS_CRIT_EVEN_COLUMNS:
        case IDS_CRIT_EVERY_N_COLUMNS:
        case IDS_CRIT_EMPTY_COLUMNS:
            return true;
        default:
            return false;
    }
}

// Criteria whose candidate ranges are already the matches, so no cell is tested on its own.
constexpr bool IsWholeCandidate(int id) {
    switch (id) {
        case IDS_CRIT_EMPTY_COLUMNS:
        case IDS_CRIT_EVERY_N_COLUMNS:
        case IDS_CRIT_EMPTY_CELLS:
        case IDS_CRIT_NOT_EMPTY_CELLS:
        case IDS_CRIT_EMPTY_ROWS:
        case IDS_CRIT_ODD_ROWS:
        case IDS_CRIT_EVEN_ROWS:
        case IDS_CRIT_ODD_COLUMNS:
        case IDS_CRIT_EVEN_COLUMNS:
        case IDS_CRIT_EVERY_N_ROWS:
        case IDS_CRIT_CONSTANT:
        case IDS_CRIT_HAS_FORMULA:
        case IDS_CRIT_ERROR_CELLS:
        case IDS_CRIT_HAS_HYPERLINK:
        case IDS_CRIT_HAS_COMMENT:
        case IDS_CRIT_USED_RANGE:
            return true;
        default:
            return false;
    }
}

}  // namespace gridmate
