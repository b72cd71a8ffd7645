/*
 * Reads and writes the highlight's look through the settings store singleton, one key per field.
 * Load falls back to the header's default for each key it does not find. Both functions give up
 * without touching anything when the store has no back end, so callers can tell "no store" from
 * "defaults" by the empty optional or the false result.
 */
#include "gridmate/highlight/highlight_look.h"

#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/window_options.h"

namespace gridmate {

std::optional<HighlightLook> LoadHighlightLook(const CSettingsStore& store) {
    if (!store.Backend()) {
        return std::nullopt;
    }
    HighlightLook look;
    look.up = store.GetBool(settings_key::kHighlightUp, true);
    look.down = store.GetBool(settings_key::kHighlightDown, true);
    look.left = store.GetBool(settings_key::kHighlightLeft, true);
    look.right = store.GetBool(settings_key::kHighlightRight, true);
    look.reversed = store.GetBool(settings_key::kHighlightReversed, false);
    // The colour travels as a signed 32-bit int, and the casts in both directions keep the bit
    // pattern, so 0x00FF00 is stored as 65280 and read back unchanged.
    look.colour = static_cast<std::uint32_t>(store.GetInt(
        settings_key::kHighlightColor, static_cast<std::int32_t>(kDefaultHighlightColour)));
    look.opacity = store.GetInt(settings_key::kHighlightOpacity, kDefaultHighlightOpacity);
    return look;
}

bool SaveHighlightLook(CSettingsStore& store, const HighlightLook& look) {
    if (!store.Backend()) {
        return false;
    }
    store.SetBool(settings_key::kHighlightUp, look.up);
    store.SetBool(settings_key::kHighlightDown, look.down);
    store.SetBool(settings_key::kHighlightLeft, look.left);
    store.SetBool(settings_key::kHighlightRight, look.right);
    store.SetBool(settings_key::kHighlightReversed, look.reversed);
    store.SetValue(settings_key::kHighlightColor, Variant(static_cast<std::int32_t>(look.colour)));
    store.SetValue(settings_key::kHighlightOpacity, Variant(look.opacity));
    return true;
}

}  // namespace gridmate
