/*
 * Checks that AddToHistory keeps the list most recent first, without repeats and within its bound.
 * Also checks that SaveHistory and LoadHistory round-trip lists under separate prefixes of one
 * section through a memory back end.
 */
#include "gridmate/core/settings/history_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"

namespace gridmate {
namespace {

using List = std::vector<std::u16string>;

// One AddToHistory call: the list before, the text and bound given, and the list and return value
// expected after.
struct AddCase {
    List before;
    std::u16string text;
    std::size_t maxLength;
    List after;
    bool changed;
};

TEST(HistoryListTest, AddKeepsTheMostRecentFirstWithoutCopiesAndBounded) {
    const AddCase cases[] = {
        {{}, u"a", 3, {u"a"}, true},
        {{u"a", u"b"}, u"c", 3, {u"c", u"a", u"b"}, true},
        {{u"a", u"b", u"c"}, u"b", 3, {u"b", u"a", u"c"}, true},  // moves to the front
        {{u"a", u"b", u"c"}, u"a", 3, {u"a", u"b", u"c"}, false},
        {{u"a", u"b", u"c"}, u"d", 3, {u"d", u"a", u"b"}, true},  // the oldest goes
        {{u"a"}, u"", 3, {u"a"}, false},                          // nothing typed
        {{u"a"}, u"A", 3, {u"A", u"a"}, true},                    // case counts
    };
    for (const AddCase& c : cases) {
        // A copy per case, since AddToHistory changes the list in place.
        List list = c.before;
        EXPECT_EQ(AddToHistory(list, c.text, c.maxLength), c.changed);
        EXPECT_EQ(list, c.after);
    }
}

TEST(HistoryListTest, SavedListsComeBackAndAShorterSaveCutsTheLongerOne) {
    // A memory back end stands in for the store's one during this test and is restored after it.
    ScopedSettingsBackend backend(std::make_shared<CMemorySettingsBackend>());
    CSettingsStore& store = CSettingsStore::Instance();
    SaveHistory(store, u"FindDialog", u"ComboBox1_Contains", {u"x", u"y", u"z"});
    SaveHistory(store, u"FindDialog", u"ComboBox1_Begins With", {u"other"});
    EXPECT_EQ(LoadHistory(store, u"FindDialog", u"ComboBox1_Contains"), (List{u"x", u"y", u"z"}));
    // A bound of 2 stops reading after two entries, though a third is stored.
    EXPECT_EQ(LoadHistory(store, u"FindDialog", u"ComboBox1_Contains", 2), (List{u"x", u"y"}));
    // Entries lie under "<section>\<prefix><n>", with n counted from 0.
    EXPECT_EQ(store.GetString(u"FindDialog\\ComboBox1_Contains1", u""), u"y");

    // Writes "only" at 0 and the empty marker at 1; the old "z" at 2 stays stored but lies beyond
    // the marker.
    SaveHistory(store, u"FindDialog", u"ComboBox1_Contains", {u"only"});
    EXPECT_EQ(LoadHistory(store, u"FindDialog", u"ComboBox1_Contains"), (List{u"only"}));
    EXPECT_EQ(LoadHistory(store, u"FindDialog", u"ComboBox1_Begins With"), (List{u"other"}));
    // A prefix never saved has no entry 0, so reading stops at once.
    EXPECT_TRUE(LoadHistory(store, u"FindDialog", u"Replace_Contains").empty());
}

}  // namespace
}  // namespace gridmate
