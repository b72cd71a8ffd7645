// The stored rule lists, on every settings back end of the platform (the registry on Windows).
#include "gridmate/text/text_rules.h"

#include <gtest/gtest.h>

#include "gridmate/core/settings/settings_store.h"
#include "testing/settings_test_backends.h"

namespace gridmate {
namespace {

// The store is the process-wide instance; the backend member is built from the parameter's make()
// and lives as long as one test, so each test of the suite runs against that back end.
class TextRulesTest : public ::testing::TestWithParam<SettingsTestBackend> {
  protected:
    CSettingsStore& store = CSettingsStore::Instance();
    ScopedSettingsBackend backend{GetParam().make()};
};

TEST_P(TextRulesTest, ListsComeBackAsStoredWithTheEndMarkerAfterTheLastRow) {
    // The third row has an empty caption but a rule, so it is a row and is kept. With three rows,
    // the end marker is written as entry 3.
    const std::vector<ExtractRuleRow> extract = {
        {u"Digits", u"(\\d+)", true}, {u"Ids", u"id-*", false}, {u"", u"only a rule", true}};
    const std::vector<ReplaceRuleRow> replace = {{u"Pets", u"cat,dog", u"pet", true, true},
                                                 {u"Name 2", u"a*", u"b", false, false}};
    SaveExtractRules(store, extract);
    SaveReplaceRules(store, replace);
    EXPECT_EQ(LoadExtractRules(store), extract);
    EXPECT_EQ(LoadReplaceRules(store), replace);
    EXPECT_EQ(store.GetString(u"TextSettingDialog\\Extract_3_Caption", u""), u"N/A");
    EXPECT_EQ(store.GetString(u"TextSettingDialog\\Extract_3_Extract", u""), u"N/A");
    // Row 1 is not comma delimited, so its Delimiter is stored as empty text. The default "?"
    // would come back only if the key were absent.
    EXPECT_EQ(store.GetString(u"TextSettingDialog\\Replace_1_Delimiter", u"?"), u"");
    EXPECT_EQ(store.GetString(u"TextSettingDialog\\Replace_0_Delimiter", u""), u",");
    EXPECT_EQ(store.GetString(u"TextSettingDialog\\Replace_2_Find", u""), u"N/A");
    EXPECT_EQ(store.GetString(u"TextSettingDialog\\Replace_2_Replace", u""), u"N/A");

    // A shorter list hides the longer one behind its marker; an empty one stores the marker only.
    SaveExtractRules(store, {extract[1]});
    // Saving one row writes entry 0 and the marker at entry 1. Entry 2 of the earlier list is
    // still in the store but is never read.
    EXPECT_EQ(LoadExtractRules(store), std::vector<ExtractRuleRow>{extract[1]});
    EXPECT_EQ(store.GetString(u"TextSettingDialog\\Extract_2_Extract", u""), u"only a rule");
    SaveReplaceRules(store, {});
    EXPECT_TRUE(LoadReplaceRules(store).empty());
}

// Reading skips empty entries 1 to 4 (four) and 6 to 15 (ten). Entries 17 to 27 are eleven empty
// in a row, so reading stops before entry 28.
TEST_P(TextRulesTest, EmptyEntriesAreSkippedUntilElevenInARow) {
    // Writes only the caption of entry n; the decimal digits of n are widened one char at a time
    // into the key.
    const auto put = [&](int n, std::u16string_view caption) {
        const std::string number = std::to_string(n);
        store.SetString(u"TextSettingDialog\\Extract_" +
                            std::u16string(number.begin(), number.end()) + u"_Caption",
                        caption);
    };
    put(0, u"first");
    put(5, u"after four empty");  // 1 to 4 missing
    put(16, u"after ten empty");  // 6 to 15 missing
    put(28, u"after eleven empty");
    const std::vector<ExtractRuleRow> rows = LoadExtractRules(store);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].caption, u"after four empty");
    EXPECT_EQ(rows[2].caption, u"after ten empty");
}

// The marker at entry 1 ends the list, so entry 2 ("c") is never reached.
TEST_P(TextRulesTest, AnEndMarkerInTheMiddleEndsTheList) {
    store.SetString(u"TextSettingDialog\\Replace_0_Find", u"a");
    store.SetString(u"TextSettingDialog\\Replace_1_Find", u"N/A");
    store.SetString(u"TextSettingDialog\\Replace_1_Replace", u"N/A");
    store.SetString(u"TextSettingDialog\\Replace_2_Find", u"c");
    const std::vector<ReplaceRuleRow> rows = LoadReplaceRules(store);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].find, u"a");
    // A row with only a replacement is a row.
    store.SetString(u"TextSettingDialog\\Replace_1_Find", u"");
    store.SetString(u"TextSettingDialog\\Replace_1_Replace", u"x");
    store.SetString(u"TextSettingDialog\\Replace_3_Find", u"N/A");
    store.SetString(u"TextSettingDialog\\Replace_3_Replace", u"N/A");
    EXPECT_EQ(LoadReplaceRules(store).size(), 3u);
}

// The count is the number of rows already there, so the new name carries the next number: 2 rows
// give "Name 3".
TEST(TextRulesNameTest, ANewRuleIsNamedAfterTheRowsThereAre) {
    EXPECT_EQ(NewRuleName(u"Name", 0), u"Name 1");
    EXPECT_EQ(NewRuleName(u"Name", 2), u"Name 3");
}

// One instance of the suite per settings back end, each named by the back end's name field.
INSTANTIATE_TEST_SUITE_P(Backends, TextRulesTest, ::testing::ValuesIn(SettingsTestBackends()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace gridmate
