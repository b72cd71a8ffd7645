/*
 * Checks the criteria list against a hand-written copy of what the search windows show, then
 * checks its structure. That covers unique ids, the five headings and their group sizes, names
 * taken from the string table, and parameter flags that match the labels. It also checks that
 * positions outside the list return the shared default criterion. The last test ties the table to
 * UsesPattern, IsRowOrColumnCriterion and IsWholeCandidate by counting how many rows each one
 * accepts.
 */
#include "gridmate/selection/criteria_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gridmate/resources/string_table.h"

namespace gridmate {
namespace {

// The resolved form of one list entry: the same fields as the table, but with ids already replaced
// by the expected text, so a wrong string id shows up as a text mismatch.
struct Expected {
    int id;
    std::u16string_view name;
    bool header;
    std::u16string_view label1;
    std::u16string_view label2;
    int params;
    ParamKind kind;
    bool cellLevel;
    bool selectObject;
};

// The list as the search windows show it, top to bottom.
// clang-format off
constexpr Expected kExpected[] = {
    {241, u"Text Only", true, u"", u"", 0, ParamGeneral, true, true},
    {247, u"Contains", false, u"Text to Find", u"", 1, ParamText, true, true},
    {248, u"Does Not Contain", false, u"Text to Find", u"", 1, ParamText, true, true},
    {243, u"Begins With", false, u"Text to Find", u"", 1, ParamText, true, true},
    {244, u"Does Not Begin With", false, u"Text to Find", u"", 1, ParamText, true, true},
    {245, u"Ends With", false, u"Text to Find", u"", 1, ParamText, true, true},
    {246, u"Does Not End With", false, u"Text to Find", u"", 1, ParamText, true, true},
    {249, u"Text Length", false, u"Length of Text From", u"Length of Text to", 2, ParamNumber, true, true},
    {250, u"Number Only", true, u"", u"", 0, ParamGeneral, true, true},
    {251, u"Between", false, u"From", u"To", 2, ParamNumber, true, true},
    {252, u"Not Between", false, u"From", u"To", 2, ParamNumber, true, true},
    {255, u"Greater Than or Equal to", false, u"Number", u"", 1, ParamNumber, true, true},
    {256, u"Less Than or Equal to", false, u"Number", u"", 1, ParamNumber, true, true},
    {257, u"Odd Numbers", false, u"", u"", 0, ParamNumber, true, true},
    {258, u"Even Numbers", false, u"", u"", 0, ParamNumber, true, true},
    {259, u"Number or Text", true, u"", u"", 0, ParamGeneral, true, true},
    {260, u"Equal to", false, u"Text or Number to Find", u"", 1, ParamGeneral, true, true},
    {261, u"Not Equal to", false, u"Text or Number to Find", u"", 1, ParamGeneral, true, true},
    {193, u"Cell's Properties", true, u"", u"", 0, ParamGeneral, false, true},
    {265, u"Empty Cells", false, u"", u"", 0, ParamGeneral, true, true},
    {266, u"Not Empty Cells", false, u"", u"", 0, ParamGeneral, true, true},
    {268, u"FALSE", false, u"", u"", 0, ParamGeneral, true, true},
    {269, u"TRUE", false, u"", u"", 0, ParamGeneral, true, true},
    {275, u"Constant", false, u"", u"", 0, ParamGeneral, true, true},
    {290, u"Has Comment", false, u"", u"", 0, ParamGeneral, true, true},
    {289, u"Has Hyperlink", false, u"", u"", 0, ParamGeneral, true, true},
    {277, u"Link to Sheet", false, u"", u"", 0, ParamGeneral, true, true},
    {278, u"Link to File", false, u"", u"", 0, ParamGeneral, true, true},
    {195, u"Link to The Web", false, u"", u"", 0, ParamGeneral, true, true},
    {276, u"Has Formula", false, u"", u"", 0, ParamGeneral, true, true},
    {279, u"Formula With Reference to File", false, u"", u"", 0, ParamGeneral, true, true},
    {280, u"Formula With Reference to Sheet", false, u"", u"", 0, ParamGeneral, true, true},
    {287, u"Merged Cells", false, u"", u"", 0, ParamGeneral, true, true},
    {288, u"Unmerged Cells", false, u"", u"", 0, ParamGeneral, true, true},
    {293, u"Used Range", false, u"", u"", 0, ParamGeneral, true, true},
    {285, u"Cells With An Error", false, u"", u"", 0, ParamGeneral, true, true},
    {187, u"Row/Column", true, u"", u"", 0, ParamGeneral, false, true},
    {270, u"Odd Rows", false, u"", u"", 0, ParamGeneral, false, false},
    {271, u"Even Rows", false, u"", u"", 0, ParamGeneral, false, false},
    {272, u"Odd Columns", false, u"", u"", 0, ParamGeneral, false, false},
    {273, u"Even Columns", false, u"", u"", 0, ParamGeneral, false, false},
    {274, u"Every N Rows", false, u"Number", u"", 1, ParamGeneral, false, false},
    {191, u"Every N Columns", false, u"Number", u"", 1, ParamGeneral, false, false},
    {267, u"Empty Rows", false, u"", u"", 0, ParamGeneral, false, false},
    {189, u"Empty Columns", false, u"", u"", 0, ParamGeneral, false, false},
};
// clang-format on

TEST(CriteriaTableTest, RowsMatchTheListInOrder) {
    const CriteriaTable table;
    // ASSERT rather than EXPECT, because the loop below indexes kExpected by table position and
    // would read past its end if the table were longer.
    ASSERT_EQ(table.Count(), static_cast<int>(std::size(kExpected)));
    for (int pos = 0; pos < table.Count(); ++pos) {
        const auto& e = kExpected[pos];
        const auto& row = table.Row(pos);
        SCOPED_TRACE("position " + std::to_string(pos));
        EXPECT_EQ(row.id, e.id);
        EXPECT_EQ(row.name, e.name);
        EXPECT_EQ(row.header, e.header);
        EXPECT_EQ(row.label1, e.label1);
        EXPECT_EQ(row.label2, e.label2);
        // The hasParam flags are compared with the expected count the same way MakeRow derives
        // them, so 2 parameters means both are true.
        EXPECT_EQ(row.hasParam1, e.params >= 1);
        EXPECT_EQ(row.hasParam2, e.params >= 2);
        EXPECT_EQ(row.paramKind, e.kind);
        EXPECT_EQ(row.cellLevel, e.cellLevel);
        EXPECT_EQ(row.selectObjectEnabled, e.selectObject);
        // selectRangeEnabled is checked against the same expected flag as selectObjectEnabled.
        EXPECT_EQ(row.selectRangeEnabled, e.selectObject);
        // The same on every row.
        EXPECT_TRUE(row.listed);
        EXPECT_TRUE(row.matchCaseEnabled);
        EXPECT_TRUE(row.regexEnabled);
        EXPECT_TRUE(row.wholeCellEnabled);
        EXPECT_FALSE(row.param1UsesEdit);
        EXPECT_FALSE(row.param2UsesEdit);
    }
}

TEST(CriteriaTableTest, FortyCriteriaUnderFiveHeadings) {
    const CriteriaTable table;
    std::vector<std::u16string> headings;
    std::vector<int> perGroup;
    std::set<int> ids;
    for (int pos = 0; pos < table.Count(); ++pos) {
        const auto& row = table.Row(pos);
        // set::insert sets .second to false when the id is already present, which reports the
        // duplicate and its id.
        EXPECT_TRUE(ids.insert(row.id).second) << "duplicate id " << row.id;
        if (row.header) {
            headings.push_back(row.name);
            // Each heading opens a new group with a count of zero, and each following criterion
            // adds one to the latest group.
            perGroup.push_back(0);
        } else {
            // ASSERT stops the test here, since calling perGroup.back() on an empty vector is
            // undefined.
            ASSERT_FALSE(perGroup.empty()) << "a criterion before the first heading";
            ++perGroup.back();
        }
    }
    EXPECT_EQ(headings,
              (std::vector<std::u16string>{u"Text Only", u"Number Only", u"Number or Text",
                                           u"Cell's Properties", u"Row/Column"}));
    // Group sizes in list order: 7 text, 6 number, 2 number-or-text, 17 cell-property and 8
    // row/column criteria.
    EXPECT_EQ(perGroup, (std::vector<int>{7, 6, 2, 17, 8}));
    // 45 rows minus 5 headings leaves 40 criteria, which agrees with the group sizes: 7+6+2+17+8 =
    // 40.
    EXPECT_EQ(table.Count() - static_cast<int>(headings.size()), 40);
}

TEST(CriteriaTableTest, EveryNameAndLabelComesFromTheStringTable) {
    const CriteriaTable table;
    for (int pos = 0; pos < table.Count(); ++pos) {
        const auto& row = table.Row(pos);
        EXPECT_FALSE(row.name.empty()) << "id " << row.id;
        // Comparing with ResourceString at the row's own id shows that each name came from the
        // string table under that id.
        EXPECT_EQ(row.name, ResourceString(row.id));
        // A parameter exists exactly when its cue banner is non-empty. Text Length has both
        // banners, while Odd Numbers has neither despite its number kind.
        EXPECT_EQ(row.hasParam1, !row.label1.empty()) << "id " << row.id;
        EXPECT_EQ(row.hasParam2, !row.label2.empty()) << "id " << row.id;
    }
}

TEST(CriteriaTableTest, PositionsOutsideTheTableGiveTheDefaultCriterion) {
    const CriteriaTable table;
    // Count() is the first position past the end, so Count() and Count()+1 test the upper bound,
    // and -1 and -1000 test the lower bound.
    for (int pos : {-1, -1000, table.Count(), table.Count() + 1}) {
        const auto& row = table.Row(pos);
        // Compares addresses, not contents, so every out-of-range position must yield the single
        // shared default object.
        EXPECT_EQ(&row, &DefaultCriterion()) << "position " << pos;
    }
    const auto& d = DefaultCriterion();
    EXPECT_EQ(d.id, 0);
    EXPECT_TRUE(d.name.empty());
    EXPECT_TRUE(d.label1.empty());
    EXPECT_TRUE(d.label2.empty());
    // The default is not a heading, offers exactly one parameter and has every search option
    // enabled.
    EXPECT_TRUE(d.listed && d.cellLevel && d.hasParam1);
    EXPECT_FALSE(d.header || d.hasParam2 || d.param1UsesEdit || d.param2UsesEdit);
    EXPECT_TRUE(d.matchCaseEnabled && d.regexEnabled && d.wholeCellEnabled);
    EXPECT_EQ(d.paramKind, ParamGeneral);
    EXPECT_TRUE(d.selectObjectEnabled && d.selectRangeEnabled);
}

TEST(CriteriaTableTest, KindsAgreeWithTheTable) {
    const CriteriaTable table;
    int patterns = 0;
    int rowsOrColumns = 0;
    int wholeCandidates = 0;
    for (int pos = 0; pos < table.Count(); ++pos) {
        const auto& row = table.Row(pos);
        SCOPED_TRACE("id " + std::to_string(row.id));
        if (row.header) {
            // Headings are never matched by any of the three kinds.
            EXPECT_FALSE(UsesPattern(row.id) || IsRowOrColumnCriterion(row.id) ||
                         IsWholeCandidate(row.id));
            continue;
        }
        // A pattern criterion asks for the text to find; row and column criteria select no cells.
        EXPECT_EQ(UsesPattern(row.id),
                  row.label1 == u"Text to Find" || row.label1 == u"Text or Number to Find");
        // Row and column criteria are exactly the rows with selectObjectEnabled off, which are the
        // last eight rows of the Row/Column group.
        EXPECT_EQ(IsRowOrColumnCriterion(row.id), !row.selectObjectEnabled);
        if (IsRowOrColumnCriterion(row.id)) {
            // Every row or column criterion is also a whole candidate. The reverse need not hold:
            // 16 rows are whole candidates but only 8 are row or column criteria.
            EXPECT_TRUE(IsWholeCandidate(row.id));
        }
        // A bool adds as 0 or 1, so these sums count the matching rows.
        patterns += UsesPattern(row.id);
        rowsOrColumns += IsRowOrColumnCriterion(row.id);
        wholeCandidates += IsWholeCandidate(row.id);
    }
    // Eight pattern criteria: the six with the Text to Find banner and the two with Text or Number
    // to Find.
    EXPECT_EQ(patterns, 8);
    EXPECT_EQ(rowsOrColumns, 8);
    EXPECT_EQ(wholeCandidates, 16);
    // Id 0, the default criterion's id, is neither a pattern nor a whole candidate.
    EXPECT_FALSE(UsesPattern(0));
    EXPECT_FALSE(IsWholeCandidate(0));
}

}  // namespace
}  // namespace gridmate
