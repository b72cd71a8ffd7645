/*
 * Builds the ordered list of search criteria from a constant table of string ids, flags and
 * parameter counts. The constructor turns each kRows entry into a CCriterionInfo through MakeRow,
 * which looks up the name and cue-banner labels in the string table. Because the entries are added
 * in kRows order, a list position is simply an index into that table. Row maps a position to its
 * entry and falls back to one shared default criterion for any position outside the table.
 */
#include "gridmate/selection/criteria_table.h"

#include <string>

#include "gridmate/resources/string_table.h"

namespace gridmate {
namespace {

constexpr bool kYes = true;
constexpr bool kNo = false;

// One list entry before its strings are looked up. It holds the heading flag, the label ids, the
// parameter count (0, 1 or 2), the parameter kind and the two option flags that MakeRow copies.
struct RowData {
    int id;
    bool header;
    int label1;  // string ids of the cue banners; 0 for none
    int label2;
    int params;
    ParamKind kind;
    bool cellLevel;
    bool selectObject;
};

// clang-format off
constexpr RowData kRows[] = {
    {IDS_CRIT_TEXT_ONLY,         kYes, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_CONTAINS,          kNo, IDS_LABEL_TEXT_TO_FIND, 0, 1, ParamText, kYes, kYes},
    {IDS_CRIT_NOT_CONTAIN,       kNo, IDS_LABEL_TEXT_TO_FIND, 0, 1, ParamText, kYes, kYes},
    {IDS_CRIT_BEGINS_WITH,       kNo, IDS_LABEL_TEXT_TO_FIND, 0, 1, ParamText, kYes, kYes},
    {IDS_CRIT_NOT_BEGIN_WITH,    kNo, IDS_LABEL_TEXT_TO_FIND, 0, 1, ParamText, kYes, kYes},
    {IDS_CRIT_ENDS_WITH,         kNo, IDS_LABEL_TEXT_TO_FIND, 0, 1, ParamText, kYes, kYes},
    {IDS_CRIT_NOT_END_WITH,      kNo, IDS_LABEL_TEXT_TO_FIND, 0, 1, ParamText, kYes, kYes},
    {IDS_CRIT_TEXT_LENGTH,       kNo, IDS_LABEL_LENGTH_FROM, IDS_LABEL_LENGTH_TO, 2, ParamNumber, kYes, kYes},
    {IDS_CRIT_NUMBER_ONLY,       kYes, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_BETWEEN,           kNo, IDS_LABEL_FROM, IDS_LABEL_TO, 2, ParamNumber, kYes, kYes},
    {IDS_CRIT_NOT_BETWEEN,       kNo, IDS_LABEL_FROM, IDS_LABEL_TO, 2, ParamNumber, kYes, kYes},
    {IDS_CRIT_GREATER_OR_EQUAL,  kNo, IDS_LABEL_NUMBER, 0, 1, ParamNumber, kYes, kYes},
    {IDS_CRIT_LESS_OR_EQUAL,     kNo, IDS_LABEL_NUMBER, 0, 1, ParamNumber, kYes, kYes},
    {IDS_CRIT_ODD_NUMBERS,       kNo, 0, 0, 0, ParamNumber, kYes, kYes},
    {IDS_CRIT_EVEN_NUMBERS,      kNo, 0, 0, 0, ParamNumber, kYes, kYes},
    {IDS_CRIT_NUMBER_OR_TEXT,    kYes, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_EQUAL_TO,          kNo, IDS_LABEL_TEXT_OR_NUMBER, 0, 1, ParamGeneral, kYes, kYes},
    {IDS_CRIT_NOT_EQUAL_TO,      kNo, IDS_LABEL_TEXT_OR_NUMBER, 0, 1, ParamGeneral, kYes, kYes},
    {IDS_CRIT_CELL_PROPERTIES,   kYes, 0, 0, 0, ParamGeneral, kNo, kYes},
    {IDS_CRIT_EMPTY_CELLS,       kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_NOT_EMPTY_CELLS,   kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_FALSE,             kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_TRUE,              kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_CONSTANT,          kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_HAS_COMMENT,       kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_HAS_HYPERLINK,     kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_LINK_TO_SHEET,     kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_LINK_TO_FILE,      kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_LINK_TO_WEB,       kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_HAS_FORMULA,       kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_FORMULA_REF_FILE,  kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_FORMULA_REF_SHEET, kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_MERGED_CELLS,      kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_UNMERGED_CELLS,    kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_USED_RANGE,        kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_ERROR_CELLS,       kNo, 0, 0, 0, ParamGeneral, kYes, kYes},
    {IDS_CRIT_ROW_COLUMN,        kYes, 0, 0, 0, ParamGeneral, kNo, kYes},
    {IDS_CRIT_ODD_ROWS,          kNo, 0, 0, 0, ParamGeneral, kNo, kNo},
    {IDS_CRIT_EVEN_ROWS,         kNo, 0, 0, 0, ParamGeneral, kNo, kNo},
    {IDS_CRIT_ODD_COLUMNS,       kNo, 0, 0, 0, ParamGeneral, kNo, kNo},
    {IDS_CRIT_EVEN_COLUMNS,      kNo, 0, 0, 0, ParamGeneral, kNo, kNo},
    {IDS_CRIT_EVERY_N_ROWS,      kNo, IDS_LABEL_NUMBER, 0, 1, ParamGeneral, kNo, kNo},
    {IDS_CRIT_EVERY_N_COLUMNS,   kNo, IDS_LABEL_NUMBER, 0, 1, ParamGeneral, kNo, kNo},
    {IDS_CRIT_EMPTY_ROWS,        kNo, 0, 0, 0, ParamGeneral, kNo, kNo},
    {IDS_CRIT_EMPTY_COLUMNS,     kNo, 0, 0, 0, ParamGeneral, kNo, kNo},
};
// clang-format on

std::u16string Text(int id) {
    // Copies the string-table text for id into an owned string, so each row keeps its own name and
    // labels.
    return std::u16string(ResourceString(id));
}

// Fields not set here keep the values of a default-constructed CCriterionInfo.
CCriterionInfo MakeRow(const RowData& data) {
    CCriterionInfo row;
    row.name = Text(data.id);
    row.id = data.id;
    row.cellLevel = data.cellLevel;
    row.header = data.header;
    // A label id of 0 gives an empty label and skips the string-table lookup. For example,
    // Contains gets the text-to-find banner as label1 and an empty label2.
    row.label1 = data.label1 != 0 ? Text(data.label1) : std::u16string();
    row.label2 = data.label2 != 0 ? Text(data.label2) : std::u16string();
    // The parameter count becomes two flags: 2 sets both, 1 sets only the first, and 0 sets
    // neither.
    row.hasParam1 = data.params >= 1;
    row.hasParam2 = data.params >= 2;
    row.paramKind = data.kind;
    row.selectObjectEnabled = data.selectObject;
    // The range option reads the same table flag as the object option, so the two are always
    // enabled or disabled together.
    row.selectRangeEnabled = data.selectObject;
    return row;
}

}  // namespace

const CCriterionInfo& DefaultCriterion() {
    // Built on the first call and shared by every caller, so callers can recognize it by address.
    // Its field values are those of a default-constructed CCriterionInfo.
    static const CCriterionInfo kDefault;
    return kDefault;
}

CriteriaTable::CriteriaTable() {
    // Reserving the table size up front means push_back never reallocates.
    rows_.reserve(std::size(kRows));
    for (const auto& data : kRows) {
        rows_.push_back(MakeRow(data));
    }
}

const CCriterionInfo& CriteriaTable::Row(int position) const {
    // Rejects negative positions and any at or past Count() before the size_t cast, which would
    // otherwise turn -1 into a huge index. For example, -1 and 45 both fail for the 45-row table.
    if (position < 0 || position >= Count()) {
        return DefaultCriterion();
    }
    return rows_[static_cast<std::size_t>(position)];
}

}  // namespace gridmate
