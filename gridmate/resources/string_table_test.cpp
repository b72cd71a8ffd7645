#include "gridmate/resources/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace gridmate {
namespace {

TEST(StringTableTest, ReturnsTextsByIdExactlyAsWorded) {
    struct Case {
        int id;
        std::u16string_view text;
    };
    const Case cases[] = {
        {IDS_CELLS_SELECTED, u"%d cells selected"},
        {IDS_CELLS_IN_LIST, u"%d cells in list"},
        {IDS_OP_SORT_VALUES, u"Sort Values Inside Each Cell "},
        {IDS_FORMULA_APPLY_FAILED, u"Try to apply the formula failed. Please correct the error."},
        {IDS_CRIT_CELL_PROPERTIES, u"Cell's Properties"},
        {IDS_CRIT_ROW_COLUMN, u"Row/Column"},
        {IDS_CRIT_EMPTY_CELLS, u"Empty Cells"},
        {IDS_LABEL_LENGTH_TO, u"Length of Text to"},
        {IDS_LOOKIN_TEXT, u"Text (Displayed Value)"},
        {IDS_CUE_REPLACE, u"Replace..."},
        {IDS_APP_TITLE, u"Veltrum Excel"},
        {IDS_TAB_MOVE_RESIZE, u"Move/Resize"},
        {IDS_NO_DELIMITER, u"No"},
        {IDS_RIBBON_WEB, u"Veltrum Web"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResourceString(c.id), c.text) << "id " << c.id;
    }
}

TEST(StringTableTest, UnknownIdsGiveEmptyText) {
    // 253 and 316 name criteria that are not offered.
    for (int id : {0, -1, 1, 104, 121, 253, 316, 396, 65535, 1 << 30}) {
        EXPECT_TRUE(ResourceString(id).empty()) << "id " << id;
    }
}

TEST(StringTableTest, EntriesAreOrderedUniqueAndNonEmpty) {
    const auto entries = StringTableEntries();
    ASSERT_FALSE(entries.empty());
    std::set<int> ids;
    for (const auto& e : entries) {
        EXPECT_GT(e.id, 0);
        EXPECT_LT(e.id, 65536) << "resource ids are 16-bit";
        EXPECT_FALSE(e.text.empty()) << "id " << e.id;
        EXPECT_TRUE(ids.insert(e.id).second) << "duplicate id " << e.id;
        EXPECT_EQ(ResourceString(e.id), e.text);
    }
    EXPECT_TRUE(std::ranges::is_sorted(entries, {}, &StringTableEntry::id));
}

}  // namespace
}  // namespace gridmate
