// The highlight's look as the settings page stores it and as every window reads it back.
#include "gridmate/highlight/highlight_look.h"

#include <gtest/gtest.h>

#include <memory>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/window_options.h"

namespace gridmate {
namespace {

class HighlightLookTest : public ::testing::Test {
  protected:
    CSettingsStore& Store() { return CSettingsStore::Instance(); }
    // Each test gets its own empty in-memory back end through the scoped installer, so a load with
    // nothing stored yields the defaults.
    ScopedSettingsBackend backend_{std::make_shared<CMemorySettingsBackend>()};
};

TEST_F(HighlightLookTest, AFreshProfileGivesAllBandsGreenAtTwentyPercent) {
    const std::optional<HighlightLook> look = LoadHighlightLook(Store());
    ASSERT_TRUE(look);
    EXPECT_EQ(*look, HighlightLook{});
    EXPECT_TRUE(look->up && look->down && look->left && look->right);
    EXPECT_FALSE(look->reversed);
    // 65280 is 0x00FF00, the header's kDefaultHighlightColour; this checks the number itself, not
    // only equality with a default-built struct.
    EXPECT_EQ(look->colour, 65280u);
    EXPECT_EQ(look->opacity, 20);
}

TEST_F(HighlightLookTest, WhatThePageStoresIsWhatEveryWindowLoads) {
    // In at least one row, each band differs from its neighbour and reversed differs between rows,
    // so a band or flag read from the wrong key fails a row.
    const HighlightLook cases[] = {
        {false, true, false, true, false, 0x0000FF, 55},
        {false, false, false, false, false, 0xFFFFFF, 100},  // draws nothing
        {true, true, true, true, true, 0x000000, 1},
        {true, false, true, false, true, 0x123456, 20},
    };
    for (const HighlightLook& look : cases) {
        ASSERT_TRUE(SaveHighlightLook(Store(), look));
        EXPECT_EQ(LoadHighlightLook(Store()), look);
        // WindowOptions reads the keys on its own path, apart from LoadHighlightLook, so this
        // checks that both readers agree on what the page stored.
        WindowOptions options;
        options.LoadAppearance(Store());
        EXPECT_EQ(options.up, look.up);
        EXPECT_EQ(options.down, look.down);
        EXPECT_EQ(options.left, look.left);
        EXPECT_EQ(options.right, look.right);
        EXPECT_EQ(options.reversed, look.reversed);
        EXPECT_EQ(options.color, look.colour);
        EXPECT_EQ(options.opacity, look.opacity);
    }
}

TEST_F(HighlightLookTest, AnOpacityOutOfRangeIsReadAsStored) {
    // The page's slider clamps it when shown; the store does not judge it.
    Store().SetValue(settings_key::kHighlightOpacity, Variant(std::int32_t{250}));
    EXPECT_EQ(LoadHighlightLook(Store())->opacity, 250);
}

TEST(HighlightLookWithoutStoreTest, NeitherLoadsNorSaves) {
    // A null back end is installed for this scope only; both calls must refuse rather than produce
    // defaults or write anything.
    const ScopedSettingsBackend none(nullptr);
    EXPECT_FALSE(LoadHighlightLook(CSettingsStore::Instance()));
    EXPECT_FALSE(SaveHighlightLook(CSettingsStore::Instance(), HighlightLook{}));
}

}  // namespace
}  // namespace gridmate
