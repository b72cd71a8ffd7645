// The tree of the Options window's pages: which item each page is listed under.
#include "gridmate/options/page_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace gridmate {
namespace {

using Parents = std::vector<std::optional<std::size_t>>;

// Each case lists its pages as caption, parent page and parent caption, followed by the expected
// parent index for each page.
TEST(PageTreeTest, PagesAreListedUnderTheirParents) {
    struct Case {
        const char* name;
        std::vector<PageListing> pages;
        Parents expected;
    };
    // In the depth-first case, D's caption x is sought from the top. A (0) does not match, but its
    // child x (2) does, and it is found before the top-level X (1), so D goes under 2.
    const Case cases[] = {
        {"the one page of the add-in", {{u"Highlight Cell", {}, u""}}, {std::nullopt}},
        {"a parent caption nobody carries is the top level",
         {{u"Highlight Cell", {}, u""}, {u"Colours", {}, u"Appearance"}},
         {std::nullopt, std::nullopt}},
        {"a parent caption on the first page of an empty tree is the top level",
         {{u"Colours", {}, u"Colours"}},
         {std::nullopt}},
        {"parent caption ignoring case",
         {{u"Appearance", {}, u""}, {u"Colours", {}, u"APPEARANCE"}},
         {std::nullopt, 0}},
        {"parent page wins over the caption",
         {{u"A", {}, u""}, {u"B", {}, u""}, {u"C", 1, u"A"}},
         {std::nullopt, std::nullopt, 1}},
        {"a parent page listed later is ignored",
         {{u"A", 2, u""}, {u"B", {}, u""}, {u"C", {}, u""}},
         {std::nullopt, std::nullopt, std::nullopt}},
        // Depth first: the child "X" of A comes before the top-level "X".
        {"the first match in depth-first order",
         {{u"A", {}, u""}, {u"X", {}, u""}, {u"x", 0, u""}, {u"D", {}, u"x"}},
         {std::nullopt, std::nullopt, 0, 2}},
        {"Latin-1 letters fold too",
         {{u"\u00C9diteur", {}, u""}, {u"Police", {}, u"\u00E9DITEUR"}},
         {std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        // The case name is streamed into the failure message, so a failing row can be told apart
        // from the others.
        EXPECT_EQ(PlacePages(c.pages), c.expected) << c.name;
    }
}

TEST(PageTreeTest, TheCallerDecidesWhatMatches) {
    const std::vector<PageListing> pages = {{u"A", {}, u""}, {u"B", {}, u"a"}};
    const auto exact = [](std::u16string_view a, std::u16string_view b) { return a == b; };
    // With exact comparison a is not A, so B stays at the top level, whereas the default matching
    // would place it under 0.
    EXPECT_EQ(PlacePages(pages, exact), (Parents{std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace gridmate
