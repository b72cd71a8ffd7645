// The navigation history as a feature: one history per Excel main window, the ribbon's Previous,
// Next and History controls, and the recording of every place the user selects.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "gridmate/core/tracking/feature.h"
#include "gridmate/navigation/navigation_history.h"

namespace gridmate {

namespace ribbon_id {
inline constexpr std::u16string_view kPrevious = u"Veltrum_Previous";
inline constexpr std::u16string_view kNext = u"Veltrum_Next";
inline constexpr std::u16string_view kHistory = u"Veltrun_History";  // sic: the document's id
inline constexpr std::u16string_view kHistoryItemPrefix = u"Veltrum_History_";
}  // namespace ribbon_id

// The opening of the History menu's content.
inline constexpr std::u16string_view kRibbonMenuOpen =
    u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">";

// The history of one window.
class NavigationState final : public IWindowState {
  public:
    NavigationHistory history;
};

// The window's history; null when the feature is not registered.
NavigationHistory* HistoryOf(const CWindowItem& item);

// The index of a History menu item id ("Veltrum_History_3" gives 3); empty for other ids.
std::optional<std::size_t> HistoryItemIndex(std::u16string_view id);

// Registers the history's window state, its ribbon commands and its selection listener.
void RegisterNavigation(FeatureSet& features, IFeatureHost& host);

}  // namespace gridmate
