// The navigation history as a feature: its ribbon ids and menu items.
#include "gridmate/navigation/navigation_feature.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace gridmate {
namespace {

// Copies each UTF-16 unit into one char, enough for the ASCII ids in failure messages.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

TEST(HistoryItemIndexTest, ReadsTheDecimalIndexAfterThePrefix) {
    struct Case {
        std::u16string_view id;
        std::optional<std::size_t> index;
    };
    // Ids without digits, with a letter or sign, of the History menu itself, or with more than
    // nine digits all give no index.
    const Case cases[] = {
        {u"Veltrum_History_0", 0},
        {u"Veltrum_History_49", 49},
        {u"Veltrum_History_", {}},
        {u"Veltrum_History_1a", {}},
        {u"Veltrum_History_-1", {}},
        {u"Veltrun_History", {}},
        {u"Veltrum_History_99999999999", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryItemIndex(c.id), c.index) << Narrow(c.id);
    }
}

}  // namespace
}  // namespace gridmate
