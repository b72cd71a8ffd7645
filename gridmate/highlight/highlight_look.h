// How the highlight looks, as the settings keep it: which bands are drawn, whether the tint is
// reversed, its colour and opacity. The settings page of the Options window shows and stores it;
// every window's options load the same keys when the settings are applied.
#pragma once

#include <cstdint>
#include <optional>

namespace gridmate {

class CSettingsStore;

// The colour of a fresh profile and of the colour button's "Default" entry: green.
inline constexpr std::uint32_t kDefaultHighlightColour = 0x00FF00;
inline constexpr std::int32_t kDefaultHighlightOpacity = 20;

struct HighlightLook {
    bool up = true;
    bool down = true;
    bool left = true;
    bool right = true;
    bool reversed = false;
    std::uint32_t colour = kDefaultHighlightColour;   // COLORREF
    std::int32_t opacity = kDefaultHighlightOpacity;  // percent, as stored (not checked)

    bool operator==(const HighlightLook&) const = default;
};

// The stored look, with the defaults above for what is not stored; none when the store has no
// back end.
std::optional<HighlightLook> LoadHighlightLook(const CSettingsStore& store);

// Writes the seven values (bands, reversed, colour, opacity, in that order); false when the store
// has no back end, and then nothing is written.
bool SaveHighlightLook(CSettingsStore& store, const HighlightLook& look);

}  // namespace gridmate
