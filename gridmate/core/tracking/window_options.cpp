/*
 * Fills a WindowOptions from the settings store in two separate groups: the highlight's look with
 * the bookmarks' opacity, and the four toolbar check boxes. Each read hands the store the default
 * to use when the key is unset.
 */
#include "gridmate/core/tracking/window_options.h"

#include "gridmate/core/settings/settings_store.h"

namespace gridmate {

void WindowOptions::LoadAppearance(const CSettingsStore& store) {
    up = store.GetBool(settings_key::kHighlightUp, true);
    down = store.GetBool(settings_key::kHighlightDown, true);
    left = store.GetBool(settings_key::kHighlightLeft, true);
    right = store.GetBool(settings_key::kHighlightRight, true);
    reversed = store.GetBool(settings_key::kHighlightReversed, false);
    color = static_cast<std::uint32_t>(store.GetInt(settings_key::kHighlightColor, 65280));
    // The default here is 20, not the field's initializer of 30, so loading from a store without
    // this key still changes opacity; the registry test expects 20 for a new item.
    opacity = store.GetInt(settings_key::kHighlightOpacity, 20);
    bookmarkOpacity = store.GetInt(settings_key::kBookmarkOpacity, 30);
}

void WindowOptions::LoadToolbar(const CSettingsStore& store) {
    showHighlight = store.GetBool(settings_key::kShowHighlight, true);
    showDataPane = store.GetBool(settings_key::kShowDataPane, false);
    showProjectPane = store.GetBool(settings_key::kShowProjectPane, false);
    showCompleter = store.GetBool(settings_key::kShowCompleter, false);
}

}  // namespace gridmate
