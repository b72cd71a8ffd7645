// The options of one Excel main window: what is shown and how the highlight looks.
#pragma once

#include <cstdint>
#include <string_view>

namespace gridmate {

class CSettingsStore;

namespace settings_key {
inline constexpr std::u16string_view kShowHighlight = u"Toolbar\\ShowHighLightCell";
inline constexpr std::u16string_view kShowDataPane = u"Toolbar\\ShowDataShowPane";
inline constexpr std::u16string_view kShowProjectPane = u"Toolbar\\ShowProjectPane";
inline constexpr std::u16string_view kShowCompleter = u"Toolbar\\ShowCompleter";
inline constexpr std::u16string_view kHighlightUp = u"HighLightCell\\Up";
inline constexpr std::u16string_view kHighlightDown = u"HighLightCell\\Down";
inline constexpr std::u16string_view kHighlightLeft = u"HighLightCell\\Left";
inline constexpr std::u16string_view kHighlightRight = u"HighLightCell\\Right";
inline constexpr std::u16string_view kHighlightReversed = u"HighLightCell\\Reversed";
inline constexpr std::u16string_view kHighlightColor = u"HighLightCell\\Color";
inline constexpr std::u16string_view kHighlightOpacity = u"HighLightCell\\Opacity";
inline constexpr std::u16string_view kBookmarkOpacity = u"Bookmark\\Opacity";
}  // namespace settings_key

struct WindowOptions {
    bool showHighlight = true;
    bool showDataPane = false;
    bool showProjectPane = false;
    bool showCompleter = false;
    // The highlight's arms.
    bool up = true;
    bool down = true;
    bool left = true;
    bool right = true;
    bool reversed = false;
    std::uint32_t color = 65280;  // COLORREF
    std::int32_t opacity = 30;    // percent
    std::int32_t bookmarkOpacity = 30;

    // The highlight's look and the bookmarks' opacity.
    void LoadAppearance(const CSettingsStore& store);
    // What the ribbon's check boxes show.
    void LoadToolbar(const CSettingsStore& store);
};

}  // namespace gridmate
