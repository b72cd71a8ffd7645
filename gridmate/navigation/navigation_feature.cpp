/*
 * Wires a NavigationHistory into each Excel window item and into the ribbon. RegisterNavigation
 * gives each window a NavigationState, adds a listener that records selection changes into that
 * window's history and clears it on reset, and adds commands for Previous, Next, the History menu
 * and the menu's items. Each ribbon callback finds the history of the window in front through
 * CurrentHistory. After any move it invalidates all three controls. The callbacks keep a reference
 * to the host, so the host must outlive the registered features.
 */
#include "gridmate/navigation/navigation_feature.h"

#include <memory>
#include <string>

#include "gridmate/core/tracking/window_item.h"

namespace gridmate {
namespace {

constexpr std::u16string_view kMenuClose = u"</menu>";

// Called after each change to the history or its current entry; all three controls depend on the
// same state, so they are invalidated together.
void InvalidateNavigationControls(IFeatureHost& host) {
    host.InvalidateControl(ribbon_id::kPrevious);
    host.InvalidateControl(ribbon_id::kNext);
    host.InvalidateControl(ribbon_id::kHistory);
}

// The history of the window in front; null without one.
NavigationHistory* CurrentHistory(IFeatureHost& host, std::shared_ptr<CWindowItem>& item) {
    // The item is handed back through the out-parameter so the caller holds the window item for as
    // long as it uses the returned history.
    item = host.CurrentItem();
    return item ? HistoryOf(*item) : nullptr;
}

class NavigationEvents final : public IFeatureEvents {
  public:
    explicit NavigationEvents(IFeatureHost& host) : host_(host) {}

    void OnSelectionChanged(CWindowItem& item, const SelectionChange& change) override {
        NavigationHistory* history = HistoryOf(item);
        // Record returns false for changes caused by the history's own navigation, so those do not
        // invalidate here; the ribbon action that navigated invalidates afterwards.
        if (history && history->Record(change.target)) {
            InvalidateNavigationControls(host_);
        }
    }

    void OnWindowReset(CWindowItem& item) override {
        if (NavigationHistory* history = HistoryOf(item)) {
            history->Clear();
        }
    }

  private:
    IFeatureHost& host_;
};

}  // namespace

NavigationHistory* HistoryOf(const CWindowItem& item) {
    // Null when the window has no NavigationState, as when RegisterNavigation did not add the
    // window state.
    NavigationState* state = item.Find<NavigationState>();
    return state ? &state->history : nullptr;
}

std::optional<std::size_t> HistoryItemIndex(std::u16string_view id) {
    if (!id.starts_with(ribbon_id::kHistoryItemPrefix)) {
        return std::nullopt;
    }
    const std::u16string_view digits = id.substr(ribbon_id::kHistoryItemPrefix.size());
    // At most nine digits keeps the value below one billion, so it cannot overflow even a 32-bit
    // size_t; "Veltrum_History_99999999999" has eleven digits and gives no index. Leading zeros
    // are accepted: "Veltrum_History_007" gives 7.
    if (digits.empty() || digits.size() > 9) {
        return std::nullopt;
    }
    std::size_t index = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        index = index * 10 + static_cast<std::size_t>(c - u'0');
    }
    return index;
}

void RegisterNavigation(FeatureSet& features, IFeatureHost& host) {
    features.AddWindowState([](CWindowItem&) { return std::make_unique<NavigationState>(); });
    features.AddEvents(std::make_unique<NavigationEvents>(host));

    // Previous and Next step through the history; they are enabled while there is a step to take.
    for (const bool next : {false, true}) {
        RibbonCommand command;
        command.id = next ? ribbon_id::kNext : ribbon_id::kPrevious;
        // The same lambdas serve both buttons, told apart by the captured flag.
        command.action = [&host, next](std::u16string_view, bool) {
            std::shared_ptr<CWindowItem> item;
            if (NavigationHistory* history = CurrentHistory(host, item)) {
                if (next) {
                    history->Next();
                } else {
                    history->Previous();
                }
            }
            InvalidateNavigationControls(host);
        };
        command.enabled = [&host, next](std::u16string_view) -> RibbonAnswer<bool> {
            std::shared_ptr<CWindowItem> item;
            const NavigationHistory* history = CurrentHistory(host, item);
            if (!history) {
                return {hr::kOk, false};
            }
            // Without a current entry IsAtOldest is true and IsAtNewest false, so past the oldest
            // Previous is disabled and Next stays enabled while there are entries.
            return {hr::kOk,
                    next ? !history->IsEmpty() && !history->IsAtNewest() : !history->IsAtOldest()};
        };
        features.AddCommand(std::move(command));
    }

    // The History menu: enabled while there is a place, its content the places.
    RibbonCommand menu;
    menu.id = ribbon_id::kHistory;
    menu.enabled = [&host](std::u16string_view) -> RibbonAnswer<bool> {
        std::shared_ptr<CWindowItem> item;
        const NavigationHistory* history = CurrentHistory(host, item);
        return {hr::kOk, history && !history->IsEmpty()};
    };
    menu.content = [&host](std::u16string_view) -> RibbonAnswer<std::u16string> {
        std::shared_ptr<CWindowItem> item;
        const NavigationHistory* history = CurrentHistory(host, item);
        if (!history) {
            // No history or no entries gives a default answer rather than an empty menu element.
            return {};
        }
        std::u16string items = history->MenuItems();
        if (items.empty()) {
            return {};
        }
        std::u16string content(kRibbonMenuOpen);
        content += items;
        content += kMenuClose;
        return {hr::kOk, std::move(content)};
    };
    features.AddCommand(std::move(menu));

    // The menu's items: selecting one goes to its place; the current one shows pressed.
    RibbonCommand items;
    items.id = ribbon_id::kHistoryItemPrefix;
    items.prefix = true;
    // The handler gets the item's full id and reads the index from it; an id with no index, or an
    // index past the oldest entry, leaves the history unchanged but still invalidates the
    // controls.
    items.action = [&host](std::u16string_view id, bool) {
        const auto index = HistoryItemIndex(id);
        std::shared_ptr<CWindowItem> item;
        NavigationHistory* history = CurrentHistory(host, item);
        if (index && history) {
            history->GoTo(*index);
        }
        InvalidateNavigationControls(host);
    };
    items.pressed = [&host](std::u16string_view id) -> RibbonAnswer<bool> {
        const auto index = HistoryItemIndex(id);
        std::shared_ptr<CWindowItem> item;
        const NavigationHistory* history = CurrentHistory(host, item);
        // Pressed only for the item whose index is the current entry, so at most one shows
        // pressed, and none past the oldest.
        return {hr::kOk, index && history && history->IsCurrent(*index)};
    };
    features.AddCommand(std::move(items));
}

}  // namespace gridmate
